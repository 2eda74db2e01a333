// Archives built here with hostile or unusual entries: extraction must never write outside
// its new folder, never write through a link, never restore set-user-ID bits, and keep
// non-ASCII names whatever the process locale.
#include "Archive.h"
#include "CoreError.h"
#include "FileOps.h"
#include "FilesTestSupport.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <chrono>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using FilesTest::Entry;
using FilesTest::namesIn;

bool extracts(const QString &archive, QString *folder = nullptr)
{
    try {
        const QString out = FileOps::extract(archive);
        if (folder)
            *folder = out;
        return true;
    } catch (const FileOpsError &) {
        return false;
    }
}

TEST(ArchiveSafety, EntriesThatEscapeTheDestinationAreRefused)
{
    const QString root = TestSupport::makeFolder("safety");
    const QString outside = TestSupport::makeFolder("safety/outside");
    const QString work = TestSupport::makeFolder("safety/work/deep");
    const QString absolute = root + "/absolute-target.txt";

    const struct
    {
        const char *name;
        QList<Entry> entries;
    } cases[] = {
        {"dotdot.tar", {{"ok.txt", Entry::File, "fine"}, {"../escaped.txt", Entry::File, "bad"}}},
        {"nested-dotdot.tar", {{"a/../../escaped.txt", Entry::File, "bad"}}},
        {"absolute.tar", {{absolute, Entry::File, "bad"}}},
        {"through-link.tar",
         {{"link", Entry::Link, outside.toUtf8()}, {"link/owned.txt", Entry::File, "bad"}}},
        {"relative-link.tar",
         {{"up", Entry::Link, "../../outside"}, {"up/owned.txt", Entry::File, "bad"}}},
        {"hardlink-out.tar", {{"h", Entry::HardLink, "../../outside/victim.txt"}}},
    };
    TestSupport::writeFile(outside + "/victim.txt", "untouched");
    for (const auto &c : cases) {
        const QString archive = work + "/" + c.name;
        FilesTest::writeArchive(archive, c.entries);
        EXPECT_FALSE(extracts(archive)) << c.name;
        EXPECT_EQ(namesIn(outside), QStringList({"victim.txt"})) << c.name;
        EXPECT_EQ(TestSupport::readFile(outside + "/victim.txt"), "untouched") << c.name;
        EXPECT_FALSE(QFileInfo::exists(absolute)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(work + "/escaped.txt")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(root + "/safety/work/escaped.txt")) << c.name;
    }

}

TEST(ArchiveSafety, ASecondEntryOfOneNameFailsTheExtraction)
{
    // libarchive would skip the later entry and report success; nothing is ever replaced
    // or written through the archive's own link.
    const QString work = TestSupport::makeFolder("twice/work");
    const QString outside = TestSupport::makeFolder("twice/outside");
    TestSupport::writeFile(outside + "/victim.txt", "untouched");
    const struct
    {
        const char *name;
        QList<Entry> entries;
    } cases[] = {
        {"same-file.tar", {{"a.txt", Entry::File, "first"}, {"a.txt", Entry::File, "second"}}},
        {"file-over-folder.tar", {{"n/", Entry::Folder, {}}, {"n", Entry::File, "x"}}},
        {"file-over-link.tar",
         {{"same", Entry::Link, (outside + "/victim.txt").toUtf8()}, {"same", Entry::File, "archive's"}}},
    };
    for (const auto &c : cases) {
        const QString archive = work + "/" + c.name;
        FilesTest::writeArchive(archive, c.entries);
        EXPECT_FALSE(extracts(archive)) << c.name;
        EXPECT_EQ(TestSupport::readFile(outside + "/victim.txt"), "untouched") << c.name;
    }
    // A folder entry after files inside it is no clash.
    FilesTest::writeArchive(work + "/late-folder.tar",
                            {{"d/inner.txt", Entry::File, "x"}, {"d/", Entry::Folder, {}}});
    EXPECT_TRUE(extracts(work + "/late-folder.tar"));
}

TEST(ArchiveSafety, PermissionsAreKeptWithoutSetIdBits)
{
    const QString dir = TestSupport::makeFolder("modes");
    FilesTest::writeArchive(dir + "/modes.tar", {{"setuid", Entry::File, "x", 04755},
                                                 {"setgid", Entry::File, "x", 02750},
                                                 {"plain", Entry::File, "x", 0640}});
    QString out;
    ASSERT_TRUE(extracts(dir + "/modes.tar", &out));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(FilesTest::modeOf(out + "/setuid"), int(0755 & ~mask));
    EXPECT_EQ(FilesTest::modeOf(out + "/setgid"), int(0750 & ~mask));
    EXPECT_EQ(FilesTest::modeOf(out + "/plain"), int(0640 & ~mask));
}

TEST(ArchiveSafety, LinksInsideTheArchiveAreMadeAsLinks)
{
    const QString dir = TestSupport::makeFolder("links");
    FilesTest::writeArchive(dir + "/links.tar", {{"docs/a.txt", Entry::File, "alpha"},
                                                 {"shortcut", Entry::Link, "docs/a.txt"},
                                                 {"hard", Entry::HardLink, "docs/a.txt"},
                                                 {"pointer", Entry::Link, "/etc/hostname"}});
    QString out;
    ASSERT_TRUE(extracts(dir + "/links.tar", &out));
    EXPECT_EQ(QFileInfo(out + "/shortcut").symLinkTarget(), out + "/docs/a.txt");
    EXPECT_EQ(TestSupport::readFile(out + "/hard"), "alpha");
    EXPECT_TRUE(QFileInfo(out + "/pointer").isSymLink());
}

// Non-ASCII names survive a process running under the C locale, both ways.
TEST(ArchiveSafety, NonAsciiNamesUnderTheCLocale)
{
    const QString dir = TestSupport::makeFolder("names");
    TestSupport::writeFile(dir + "/资料/报告 2024.txt", "报告");
    TestSupport::writeFile(dir + "/Zoë.txt", "z");
    FilesTest::writeArchive(dir + "/外部.zip", {{"发票/三月.pdf", Entry::File, "pdf"}}, "zip");

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    QString zipped, fromZip, fromForeign;
    bool ok = true;
    try {
        zipped = FileOps::zip({dir + "/资料", dir + "/Zoë.txt"});
        fromZip = FileOps::extract(zipped);
        fromForeign = FileOps::extract(dir + "/外部.zip");
    } catch (const FileOpsError &e) {
        ok = false;
        ADD_FAILURE() << e.description().toStdString();
    }
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(ok);

    EXPECT_EQ(TestSupport::readFile(fromZip + "/资料/报告 2024.txt"), "报告");
    EXPECT_EQ(TestSupport::readFile(fromZip + "/Zoë.txt"), "z");
    EXPECT_EQ(TestSupport::readFile(fromForeign + "/发票/三月.pdf"), "pdf");
    EXPECT_EQ(fromForeign, dir + "/外部");
}

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 GiB = qint64(1) << 30;
constexpr qint64 TiB = qint64(1) << 40;

// A pax archive with one sparse entry of `size` bytes whose only data are 512-byte blocks
// of "x" at `offsets`: a few KiB on disk. The writer takes the entry's whole content and
// keeps what falls into those blocks; with `onlyFirst` just the first block is written,
// the rest of the data reads back as zeros (for entries too big to stream).
void writeSparseTar(const QString &path, qint64 size, const QList<qint64> &offsets,
                    bool onlyFirst = false)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    struct archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, "disk.img");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, size);
    for (const qint64 offset : offsets)
        archive_entry_sparse_add_entry(entry, offset, 512);
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK);
    const QByteArray block(512, 'x');
    const QByteArray zeros(int(MiB), '\0');
    qint64 position = 0;
    for (const qint64 offset : offsets) {
        for (; position < offset; position += std::min(offset - position, MiB))
            archive_write_data(a, zeros.constData(), size_t(std::min(offset - position, MiB)));
        ASSERT_EQ(archive_write_data(a, block.constData(), 512), 512);
        position += 512;
        if (onlyFirst)
            break;
    }
    archive_entry_free(entry);
    archive_write_close(a);
    archive_write_free(a);
}

// Reports a volume of `size` bytes with `available` bytes free, for as long as it lives.
class FakeVolume
{
public:
    FakeVolume(qint64 size, qint64 available)
    {
        Archive::setVolumeSpaceProbe([=](const QString &) {
            return std::optional<Archive::VolumeSpace>(Archive::VolumeSpace{size, available});
        });
    }
    ~FakeVolume() { Archive::setVolumeSpaceProbe({}); }
};

// Whatever the archive claims or hides, what it writes may not leave the volume with less
// than 5 % of its size or 1 GiB free, whichever is smaller; a refused archive leaves
// nothing behind.
TEST(ArchiveSafety, ArchivesThatWouldFillTheVolumeAreRefused)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("bombs");
    writeSparseTar(dir + "/sparse.tar", TiB, {0, TiB - 512}, true);
    FilesTest::writeArchive(dir + "/bomb.zip", {{"zeros.bin", Entry::File, QByteArray(64 * MiB, '\0')}}, "zip");
    ASSERT_LT(QFileInfo(dir + "/bomb.zip").size(), MiB); // a true bomb: tiny outside, huge inside
    FilesTest::writeArchive(dir + "/big.tar", {{"big.bin", Entry::File, QByteArray(5 * MiB, 'b')}});
    QList<Entry> many;
    for (int i = 0; i < 2000; ++i)
        many.append({QStringLiteral("empty-%1").arg(i), Entry::File, {}});
    FilesTest::writeArchive(dir + "/many.tar", many);
    const QStringList archives = namesIn(dir);

    const struct
    {
        const char *what;
        const char *archive;
        qint64 volume;
        qint64 available;
        bool extracts;
    } cases[] = {
        {"a 1 TiB sparse entry on a roomy volume", "sparse.tar", 4 * TiB, TiB, false},
        {"a 64 MiB zip bomb with 4 MiB to spare", "bomb.zip", 100 * GiB, GiB + 4 * MiB, false},
        {"the zip bomb with room for it", "bomb.zip", 100 * GiB, GiB + 80 * MiB, true},
        // 1 GiB stays free on a big volume, 5 % on a small one.
        {"5 MiB with 4 MiB above the 1 GiB kept free", "big.tar", 100 * GiB, GiB + 4 * MiB, false},
        {"5 MiB with 6 MiB above the 1 GiB kept free", "big.tar", 100 * GiB, GiB + 6 * MiB, true},
        {"5 MiB with 4 MiB above the 5 % kept free", "big.tar", 10 * GiB, 512 * MiB + 4 * MiB, false},
        {"5 MiB with 6 MiB above the 5 % kept free", "big.tar", 10 * GiB, 512 * MiB + 6 * MiB, true},
        {"a full volume", "big.tar", 100 * GiB, 100 * MiB, false},
        // Entries count even when empty: each takes at least a block.
        {"2000 empty files with 4 MiB to spare", "many.tar", 100 * GiB, GiB + 4 * MiB, false},
        {"2000 empty files with 16 MiB to spare", "many.tar", 100 * GiB, GiB + 16 * MiB, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeVolume volume(c.volume, c.available);
        QString out;
        QString message = QStringLiteral("<no error>");
        try {
            out = FileOps::extract(dir + "/" + c.archive);
        } catch (const FileOpsError &e) {
            message = e.description();
        }
        if (c.extracts) {
            EXPECT_EQ(message, "<no error>");
            ASSERT_FALSE(out.isEmpty());
            EXPECT_TRUE(QDir(out).removeRecursively());
        } else {
            EXPECT_TRUE(message.endsWith("extracting it would leave too little free space on the disk"))
                << message.toStdString();
        }
        EXPECT_EQ(namesIn(dir), archives); // nothing left behind
    }
}

// A sparse entry that fits becomes a sparse file: its holes take no space.
TEST(ArchiveSafety, SparseEntriesAreWrittenSparse)
{
    const QString dir = TestSupport::makeFolder("sparse-entry");
    writeSparseTar(dir + "/disk.tar", 64 * MiB, {0, 32 * MiB, 64 * MiB - 512});
    QString out;
    ASSERT_TRUE(extracts(dir + "/disk.tar", &out));
    const QString file = out + "/disk.img";
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_size, 64 * MiB);
    EXPECT_LT(qint64(info.st_blocks) * 512, MiB);
    const QByteArray content = TestSupport::readFile(file);
    EXPECT_EQ(content.mid(32 * MiB, 512), QByteArray(512, 'x'));
    EXPECT_EQ(content.mid(32 * MiB - 512, 512), QByteArray(512, '\0'));
    EXPECT_EQ(content.right(512), QByteArray(512, 'x'));
}

// An entry whose name or path is longer than the file system takes is refused as too long,
// not as a name already taken, and the extraction leaves nothing behind.
TEST(ArchiveSafety, AnOverlongNameIsToldAsTooLong)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("overlong");
    QStringList deep;
    for (int i = 0; i < 20; ++i)
        deep << QString(250, QChar(u'a' + i));
    const struct
    {
        const char *archive;
        QString name;
    } cases[] = {
        {"long-name.tar", QString(300, u'n') + ".txt"},
        {"long-name-in-folder.tar", "docs/" + QString(256, u'n')},
        {"long-path.tar", deep.join(u'/') + "/x.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        FilesTest::writeArchive(dir + "/" + c.archive, {{"first.txt", Entry::File, "first"},
                                                        {c.name, Entry::File, "x"}});
        QString message;
        try {
            FileOps::extract(dir + "/" + c.archive);
        } catch (const FileOpsError &error) {
            message = error.description();
        }
        EXPECT_EQ(message, QStringLiteral("Could not extract “%1”: The name is too long: %2…")
                               .arg(c.archive, c.name.left(40)));
        EXPECT_EQ(namesIn(dir).filter(QStringLiteral(".tar")).size(), namesIn(dir).size());
    }
}

// The first entry is written, the second is refused: the whole new folder goes.
TEST(ArchiveSafety, ARefusedArchiveTakesItsWrittenEntriesWithIt)
{
    const QString dir = TestSupport::makeFolder("partial");
    FilesTest::writeArchive(dir + "/half.tar", {{"docs/ok.txt", Entry::File, "fine"},
                                                {"../escaped.txt", Entry::File, "bad"}});
    EXPECT_FALSE(extracts(dir + "/half.tar"));
    EXPECT_EQ(namesIn(dir), QStringList{"half.tar"});
}

// Makes write(2) fail with EFBIG, as a full disk fails with ENOSPC, for one block of data:
// from the `at`-th time the check it returns is asked until the next time (or restore()).
// The writes around it succeed, as when another writer fills the disk and frees space
// again. Never cancels. The file size limit and SIGXFSZ are restored when the object goes.
class PassingFullDisk
{
public:
    PassingFullDisk()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~PassingFullDisk()
    {
        restore();
        std::signal(SIGXFSZ, m_signal);
    }
    void restore() const { ::setrlimit(RLIMIT_FSIZE, &m_limit); }
    PassingFullDisk(const PassingFullDisk &) = delete;
    PassingFullDisk &operator=(const PassingFullDisk &) = delete;

    Archive::CancelCheck failingAt(int at) const
    {
        auto asked = std::make_shared<int>(0);
        const rlimit normal = m_limit;
        return [asked, at, normal] {
            ++*asked;
            const rlimit full{1, normal.rlim_max};
            if (*asked == at)
                ::setrlimit(RLIMIT_FSIZE, &full);
            else if (*asked == at + 1)
                ::setrlimit(RLIMIT_FSIZE, &normal);
            return false;
        };
    }

private:
    rlimit m_limit{};
    void (*m_signal)(int) = SIG_DFL;
};

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

QByteArray le16(quint16 value)
{
    return le32(value).left(2);
}

quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// A zip archive written byte by byte, its names stored exactly as given and flagged as UTF-8
// (libarchive's writer would store them in NFC), or unflagged as Windows writes them in its
// legacy code pages. Files are stored, not compressed; a name ending in "/" is a folder.
QByteArray rawZip(const QList<std::pair<QByteArray, QByteArray>> &entries, bool flaggedUtf8 = true)
{
    QByteArray archive, central;
    for (const auto &[name, content] : entries) {
        const bool folder = name.endsWith('/');
        const QByteArray common = le16(20) + le16(flaggedUtf8 ? 0x0800 : 0) + le16(0) + le16(0) + le16(0x21)
                                  + le32(crc32Of(content)) + le32(quint32(content.size()))
                                  + le32(quint32(content.size())) + le16(quint16(name.size())) + le16(0);
        const quint32 mode = folder ? 040755 : 0100644;
        central += le32(0x02014b50) + le16(0x031E) + common + le16(0) + le16(0) + le16(0)
                   + le32(mode << 16 | (folder ? 0x10 : 0)) + le32(quint32(archive.size())) + name;
        archive += le32(0x04034b50) + common + name + content;
    }
    const quint16 count = quint16(entries.size());
    return archive + central + le32(0x06054b50) + le16(0) + le16(0) + le16(count) + le16(count)
           + le32(quint32(central.size())) + le32(quint32(archive.size())) + le16(0);
}

QByteArray tarHeader(const QByteArray &name, char type, qint64 size, const QByteArray &link = {})
{
    QByteArray block(512, '\0');
    const auto put = [&](int at, const QByteArray &field) { block.replace(at, field.size(), field); };
    put(0, name);
    put(157, link);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, QByteArray::number(size, 8).rightJustified(11, '0'));
    put(136, "14540710400");
    put(148, QByteArray(8, ' '));
    block[156] = type;
    put(257, QByteArray("ustar\0" "00", 8));
    int sum = 0;
    for (const char byte : block)
        sum += uchar(byte);
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return block;
}

QByteArray padded(const QByteArray &data)
{
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

// A tar archive written byte by byte, each name in its ustar header exactly as given, as
// tar wrote them before pax: the bytes of the file system the files came from. A name
// ending in "/" is a folder; "name -> target" a symbolic link, "name => target" a hard link.
QByteArray rawUstarTar(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray archive;
    for (const auto &[name, content] : entries) {
        for (const auto &[arrow, type] : {std::pair{" -> ", '2'}, std::pair{" => ", '1'}}) {
            if (const qsizetype at = name.indexOf(arrow); at > 0) {
                archive += tarHeader(name.left(at), type, 0, name.mid(at + 4));
                break;
            }
        }
        if (!name.contains(" -> ") && !name.contains(" => "))
            archive += tarHeader(name, name.endsWith('/') ? '5' : '0', content.size()) + padded(content);
    }
    return archive + QByteArray(1024, '\0');
}

// A tar archive written byte by byte: each name in a pax record, exactly as given (libarchive's
// writer would store it in NFC), with a plain ASCII name in the ustar header.
QByteArray rawPaxTar(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray archive;
    int n = 0;
    for (const auto &[name, content] : entries) {
        QByteArray record = " path=" + name + "\n";
        qsizetype length = record.size() + 1;
        while (QByteArray::number(length).size() + record.size() != length)
            ++length;
        record.prepend(QByteArray::number(length));
        const QByteArray plain = "entry" + QByteArray::number(n++);
        archive += tarHeader("PaxHeader/" + plain, 'x', record.size()) + padded(record);
        archive += tarHeader(plain, name.endsWith('/') ? '5' : '0', content.size()) + padded(content);
    }
    return archive + QByteArray(1024, '\0');
}

// Names are made as the archive stores them, byte for byte: two names that differ only in
// their Unicode normalisation are two entries, each with its own content, and a name stored
// decomposed stays so. Only the very same bytes twice are a clash. libarchive hands zip
// names flagged as UTF-8 and pax names over in NFC, which made the twins one name.
TEST(ArchiveSafety, NamesAreKeptAsStoredByteForByte)
{
    const QString dir = TestSupport::makeFolder("twins");
    const QString composed = QStringLiteral("caf\u00e9.txt");
    const QString decomposed = QStringLiteral("cafe\u0301.txt");
    const QString folder = QStringLiteral("Rese\u0301sume\u0301");
    const QList<std::pair<QByteArray, QByteArray>> twins{
        {"plain.txt", "plain"},
        {composed.toUtf8(), "composed"},
        {folder.toUtf8() + "/", {}},
        {folder.toUtf8() + "/" + decomposed.toUtf8(), "inside"},
        {decomposed.toUtf8(), "decomposed"}};
    const QList<std::pair<QByteArray, QByteArray>> same{{decomposed.toUtf8(), "first"},
                                                        {decomposed.toUtf8(), "second"}};
    const auto gzipped = [](const QByteArray &tar) {
        QByteArray out(int(tar.size()) + 4096, '\0');
        size_t used = 0;
        struct archive *a = archive_write_new();
        archive_write_set_format_raw(a);
        archive_write_add_filter_gzip(a);
        archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_write_header(a, entry);
        archive_write_data(a, tar.constData(), size_t(tar.size()));
        archive_entry_free(entry);
        archive_write_close(a);
        archive_write_free(a);
        return out.left(qsizetype(used));
    };
    const struct
    {
        const char *format;
        QByteArray twins, same;
    } cases[] = {
        {"zip", rawZip(twins), rawZip(same)},
        {"tar", rawPaxTar(twins), rawPaxTar(same)},
        {"tar.gz", gzipped(rawPaxTar(twins)), gzipped(rawPaxTar(same))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        const QString archive = dir + "/twins." + c.format;
        TestSupport::writeFile(archive, c.twins);
        QString out;
        ASSERT_TRUE(extracts(archive, &out));
        EXPECT_EQ(namesIn(out), (QStringList{folder, decomposed, composed, "plain.txt"}));
        EXPECT_EQ(TestSupport::readFile(out + "/" + composed), "composed");
        EXPECT_EQ(TestSupport::readFile(out + "/" + decomposed), "decomposed");
        EXPECT_EQ(TestSupport::readFile(out + "/" + folder + "/" + decomposed), "inside");

        TestSupport::writeFile(dir + "/same." + c.format, c.same);
        EXPECT_FALSE(extracts(dir + "/same." + c.format));
    }
}

// A write that fails midway, a cancel, an entry whose data fail their checksum and one
// holding more data than it declares: each fails the extraction, which then takes back what
// it made in the existing destination (the folders made on the way included) and nothing
// that was there before. Unchecked, the failed write left a hole of zeros reported as
// extracted, and the others a wrong or cut file.
TEST(ArchiveSafety, AFailedExtractionTakesBackWhatItMadeAndNothingElse)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("write-fails");
    QByteArray big(3 * MiB, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    FilesTest::writeArchive(dir + "/mixed.tar", {{"docs/new/deep.txt", Entry::File, "deep"},
                                                 {"top/", Entry::Folder, {}},
                                                 {"big.bin", Entry::File, big}});
    const QByteArray data = big.left(200000);
    FilesTest::writeArchive(dir + "/sound.zip", {{"docs/new/data.bin", Entry::File, data}}, "zip");
    const QByteArray zip = TestSupport::readFile(dir + "/sound.zip");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    const QByteArray crc = zip.mid(central + 16, 4);
    QByteArray wrongCrc = crc;
    wrongCrc[0] = char(crc[0] ^ 1);
    QByteArray badCrc = zip;
    badCrc.replace(crc, wrongCrc); // in the local header, data descriptor and central folder
    ASSERT_NE(badCrc, zip);
    TestSupport::writeFile(dir + "/bad-crc.zip", badCrc);
    QByteArray oversized = zip;
    oversized.replace(le32(quint32(data.size())), le32(quint32(data.size() / 2)));
    ASSERT_NE(oversized, zip);
    TestSupport::writeFile(dir + "/oversized.zip", oversized);

    const PassingFullDisk disk;
    const auto cancelAt = [](int n) {
        auto asked = std::make_shared<int>(0);
        return Archive::CancelCheck([asked, n] { return ++*asked >= n; });
    };
    const struct
    {
        const char *what;
        const char *archive;
        Archive::CancelCheck check;
        QString message; // empty: any reason
    } cases[] = {
        {"a write fails midway", "mixed.tar", disk.failingAt(8),
         QStringLiteral("Could not extract “mixed.tar”: ") + systemReason(EFBIG)},
        {"cancelled midway", "mixed.tar", cancelAt(8), QStringLiteral("Cancelled")},
        {"an entry fails its checksum", "bad-crc.zip", {}, {}},
        {"an entry holds more data than it declares", "oversized.zip", {}, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString into =
            TestSupport::makeFolder(QStringLiteral("write-fails-into-%1").arg(++n));
        TestSupport::writeFile(into + "/keep.txt", "mine");
        ASSERT_TRUE(QDir().mkpath(into + "/docs"));
        const std::optional<QString> error = Archive::extract(dir + "/" + c.archive, into, c.check);
        disk.restore(); // a failed extraction stops asking
        const QString message = error.value_or(QStringLiteral("<no error>"));
        if (c.message.isEmpty())
            EXPECT_TRUE(
                message.startsWith(QStringLiteral("Could not extract “%1”: ").arg(c.archive)))
                << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
        EXPECT_EQ(namesIn(into), QStringList({"docs", "keep.txt"}));
        EXPECT_EQ(namesIn(into + "/docs"), QStringList());
        EXPECT_EQ(TestSupport::readFile(into + "/keep.txt"), "mine");
    }

    // Through the file operation: the user is told why, and no folder is left beside the
    // archive. Without the failure, the same archive comes out whole.
    const QStringList archives = namesIn(dir);
    QString message = QStringLiteral("<no error>");
    try {
        FileOps::extract(dir + "/mixed.tar", disk.failingAt(8));
    } catch (const FileOpsError &e) {
        message = e.description();
    }
    disk.restore();
    EXPECT_EQ(message, QStringLiteral("Could not extract “mixed.tar”: ") + systemReason(EFBIG));
    EXPECT_EQ(namesIn(dir), archives);
    QString out;
    ASSERT_TRUE(extracts(dir + "/mixed.tar", &out));
    EXPECT_EQ(TestSupport::readFile(out + "/big.bin"), big);
    EXPECT_EQ(TestSupport::readFile(out + "/docs/new/deep.txt"), "deep");
}

} // namespace

// Names stored without the UTF-8 flag, as Windows writes zip archives in its legacy code
// pages and old tar in the file system's bytes, are read in one character set per archive
// and made with their real names; a flagged name holding bytes that are not UTF-8 shows
// them as "%XX". The safety checks see the names as read. All of these failed whole with
// "an entry name cannot be read".
TEST(ArchiveSafety, NamesInLegacyCharacterSetsAreRead)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("legacy");
    const QByteArray gbkInvoice = "\xB7\xA2\xC6\xB1" "2024.pdf";            // 发票2024.pdf
    const QByteArray gbkReport = "\xB1\xA8\xB8\xE6/\xCB\xB5\xC3\xF7.txt";   // 报告/说明.txt
    const struct
    {
        const char *archive;
        QByteArray bytes;
        QStringList made; // sorted, folders' content after them; empty when refused
    } cases[] = {
        {"gbk.zip", rawZip({{gbkInvoice, "invoice"}, {gbkReport, "report"}}, false),
         {"发票2024.pdf", "报告", "报告/说明.txt"}},
        // Old Western Windows: the names do not read as GB18030 ("\x82." cannot), so CP437.
        {"cp437.zip", rawZip({{"caf\x82.txt", "c"}, {"Gr\x94\xE1" "e/\x9A" "bung.txt", "u"}}, false),
         {"Größe", "Größe/Übung.txt", "café.txt"}},
        {"latin1.tar", rawUstarTar({{"caf\xE9.txt", "c"}, {"\xC4rger/na\xEFve.txt", "n"}}),
         {"café.txt", "Ärger", "Ärger/naïve.txt"}},
        // Western names that also read as GB18030, as rare ideographs: read as Western.
        {"german.zip", rawZip({{"Gr\x94\xE1" "e.txt", "g"}, {"Best\x84tigung.pdf", "b"}}, false),
         {"Bestätigung.pdf", "Größe.txt"}},
        {"german.tar", rawUstarTar({{"M\xFCller Rechnung.pdf", "m"}}), {"Müller Rechnung.pdf"}},
        // Links name their targets in the archive's character set too.
        {"links.tar", rawUstarTar({{"caf\xE9.txt", "c"}, {"hard\xE9 => caf\xE9.txt", {}}, {"soft -> caf\xE9.txt", {}}}),
         {"café.txt", "hardé", "soft"}},
        // ASCII names before the first one that needs reading.
        {"late.tar", rawUstarTar({{"a.txt", "a"}, {"b/c.txt", "c"}, {"caf\xE9.txt", "e"}}),
         {"a.txt", "b", "b/c.txt", "café.txt"}},
        // A flagged name with a stray byte keeps its good part; the other names are untouched.
        {"flagged.zip", rawZip({{"bad\xFFname.txt", "b"}, {"caf\xC3\xA9.txt", "e"}}),
         {"bad%FFname.txt", "café.txt"}},
        {"escape.zip", rawZip({{"../caf\x82.txt", "x"}}, false), {}},
        {"escape.tar", rawUstarTar({{"caf\xE9/../../x.txt", "x"}}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive);
        const QString archive = dir + "/" + c.archive;
        TestSupport::writeFile(archive, c.bytes);
        QString out;
        try {
            out = FileOps::extract(archive);
        } catch (const FileOpsError &e) {
            EXPECT_TRUE(c.made.isEmpty()) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("outside the destination")) << e.description().toStdString();
            continue;
        }
        ASSERT_FALSE(c.made.isEmpty());
        QStringList made;
        for (const QString &name : namesIn(out)) {
            made << name;
            if (QFileInfo(out + "/" + name).isDir())
                for (const QString &inner : namesIn(out + "/" + name))
                    made << name + "/" + inner;
        }
        EXPECT_EQ(made, c.made);
    }
    EXPECT_EQ(TestSupport::readFile(dir + "/gbk/报告/说明.txt"), "report");
    EXPECT_EQ(TestSupport::readFile(dir + "/latin1/Ärger/naïve.txt"), "n");
    EXPECT_EQ(TestSupport::readFile(dir + "/links/hardé"), "c");
    EXPECT_EQ(QFileInfo(dir + "/links/soft").symLinkTarget(), dir + "/links/café.txt");
    EXPECT_FALSE(QFileInfo::exists(dir + "/café.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/x.txt"));
}

// A gzip-compressed GNU tar of `count` empty files, each named `nameOf(i)`: a name longer
// than 100 bytes goes in a long-name header before its entry, as GNU tar writes it.
void writeGnuTar(const QString &path, int count, const std::function<QByteArray(int)> &nameOf)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_gnutar(a);
    archive_write_add_filter_gzip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (int i = 0; i < count; ++i) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_copy_pathname(entry, nameOf(i).constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, 0);
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

struct MeasuredExtraction
{
    QString folder; // made, on success
    QString error;  // said, on failure
    long growthKiB = 0;
};

// The size of this process's address space, in bytes.
qint64 addressSpace()
{
    const QByteArray status = TestSupport::readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmSize:");
    return at < 0 ? 0 : status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed().split(' ').value(0).toLongLong() * 1024;
}

// Extracts `archive` in a child process, measuring how far its peak resident memory grows.
// The child may not grow its address space by more than `limitBytes` either, so a peak
// that getrusage() happened not to see still fails the extraction.
MeasuredExtraction extractMeasured(const QString &archive, qint64 limitBytes)
{
    int report[2];
    if (::pipe(report) != 0)
        return {{}, QStringLiteral("<no pipe>")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const rlimit limit{rlim_t(addressSpace() + limitBytes), RLIM_INFINITY};
        ::setrlimit(RLIMIT_AS, &limit);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        QString folder, error;
        try {
            folder = FileOps::extract(archive);
        } catch (const FileOpsError &e) {
            error = e.description();
        } catch (const std::bad_alloc &) {
            error = QStringLiteral("<out of memory>");
        }
        ::getrusage(RUSAGE_SELF, &after);
        const QByteArray lines = QByteArray::number(after.ru_maxrss - before.ru_maxrss) + '\n' + folder.toUtf8()
                                 + '\n' + error.toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(report[1], lines.constData(), size_t(lines.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QList<QByteArray> lines = said.split('\n');
    if (!WIFEXITED(status) || lines.size() < 3)
        return {{}, QStringLiteral("<ended by a signal>")};
    return {QString::fromUtf8(lines[1]), QString::fromUtf8(lines[2]), lines[0].toLong()};
}

// The names of an archive are weighed for their character set as they stream by, never all
// held at once, and what an extraction made is noted folder by folder: an archive of many
// long names extracts, and one with a name longer than any path is refused before its names
// are read on, each within 32 MiB more resident memory (about 12 and 4 measured) and 64 MiB
// more address space. Each archive begins with a name that is not ASCII, which has the names
// read. Keeping every name (each up to 1 MiB) and every path made, both ran out of that room;
// the first grew by about 150 MiB given room.
TEST(ArchiveSafety, ManyLongNamesCostNoMoreMemoryThanOne)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("long-names");
    // Fifteen folders of 200 bytes deep: each name is about 3 KB, every one different.
    QByteArray deep;
    for (int i = 0; i < 15; ++i)
        deep += QByteArray(200, char('a' + i)) + '/';
    constexpr int count = 20000;
    writeGnuTar(dir + "/many.tar.gz", count, [&](int i) {
        return deep + "caf\xC3\xA9-" + QByteArray::number(i).rightJustified(180, '0');
    });
    writeGnuTar(dir + "/huge.tar.gz", 200, [](int i) {
        return "\xC3\xA9" + QByteArray::number(i) + QByteArray(1000000, 'n');
    });
    // The extraction's own needs (gzip, libarchive, Qt) stay far below this; the names of
    // either archive, held whole, come to 60 MB and 200 MB.
    constexpr long boundKiB = 32 * 1024;

    const MeasuredExtraction many = extractMeasured(dir + "/many.tar.gz", 2 * boundKiB * 1024);
    EXPECT_EQ(many.error, QString());
    EXPECT_LT(many.growthKiB, boundKiB);
    const QString made = many.folder + "/" + QString::fromUtf8(deep);
    EXPECT_EQ(namesIn(made).size(), count);
    EXPECT_TRUE(QFileInfo::exists(made + "café-" + QString::number(count - 1).rightJustified(180, u'0')));

    const MeasuredExtraction huge = extractMeasured(dir + "/huge.tar.gz", 2 * boundKiB * 1024);
    EXPECT_EQ(huge.error, "Could not extract “huge.tar.gz”: an entry’s name is longer than 4,096 bytes");
    EXPECT_LT(huge.growthKiB, boundKiB);
    EXPECT_EQ(namesIn(dir), QStringList({"huge.tar.gz", "many.tar", "many.tar.gz"}));
}

// A pipe under an archive's name is refused at once: opening it to read would wait for a
// writer for ever, holding the job, and Cancel with it.
TEST(ArchiveSafety, APipeNamedLikeAnArchiveIsRefusedAtOnce)
{
    ScopedLanguage en("en");
    const QString dir = TestSupport::makeFolder("pipe-archive");
    for (const char *name : {"x.zip", "x.tar.gz"}) {
        SCOPED_TRACE(name);
        const QByteArray pipe = QFile::encodeName(dir + "/" + name);
        ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
        std::future<QString> outcome = std::async(std::launch::async, [path = QFile::decodeName(pipe)] {
            try {
                FileOps::extract(path);
                return QStringLiteral("extracted");
            } catch (const FileOpsError &e) {
                return e.description();
            }
        });
        const bool ended = outcome.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!ended) {
            // Let the blocked open through, so the test ends here.
            const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        const QString said = outcome.get();
        EXPECT_TRUE(ended) << "the extraction waited on the pipe";
        EXPECT_TRUE(said.contains("not a regular file")) << said.toStdString();
        EXPECT_EQ(namesIn(dir), QStringList{name}); // its folder taken back
        ::unlink(pipe.constData());
    }
}
