// A file's type read from its name and first bytes, as the MIME database would find it, and
// never by opening what is not a regular file.
#include "FileTypeSniff.h"
#include "MediaTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(FileTypeSniff, FindsTheTypeByNameAndContent)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("types"));
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool contentOnly;
        const char *type;
    };
    const Case cases[] = {
        {"scan", pdf, false, "application/pdf"},           // no extension: the content tells
        {"photo.png", png, false, "image/png"},
        {"notes.png", "plain words\n", true, "text/plain"}, // by content alone the name is ignored
        {"empty.pdf", "", false, "application/pdf"},        // nothing to read: the name tells
    };
    for (const Case &c : cases) {
        const QString path = dir + u'/' + QString::fromUtf8(c.name);
        write(path, c.bytes);
        EXPECT_EQ(FileTypeSniff::ofFile(path, c.contentOnly).name(), QString::fromUtf8(c.type)) << c.name;
    }
    EXPECT_EQ(FileTypeSniff::ofFile(dir).name(), "inode/directory");
}

TEST(FileTypeSniff, NeverOpensAPipe)
{
    const QString dir = TestSupport::makeFolder(QStringLiteral("pipe"));
    const QString path = dir + "/clip.mp4";
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    // Opening a pipe nobody writes to would wait for ever: only the name is used.
    EXPECT_EQ(FileTypeSniff::ofFile(path).name(), "video/mp4");
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
