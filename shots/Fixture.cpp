/*
 * Builds the sample folder that the pictures show, plus helpers that the shot definitions share.
 * create writes each sample file with an exclusive create, then draws and saves a PNG and makes
 * one subfolder. It returns the names in creation order, or an empty list at the first failure.
 * textPdf assembles a minimal PDF by hand, with a cross-reference table computed from the byte
 * offsets of its objects. The remaining functions supply texts taken from data, the starting
 * favourites, a content view that fills a window, sample text in the current language, and error
 * messages built through SystemError.
 */
#include "Fixture.h"

#include "Localization.h"
#include "SystemError.h"
#include "window/ContentView.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace Shots::Fixture {

namespace {

// A one-page PDF whose text layer holds `lines` (Helvetica, Latin-1).
QByteArray textPdf(const QStringList &lines)
{
    // BT opens a text object with font F1 at 12 pt, starting at (40, 160) with a leading of 16, so
    // each T* after a line moves down 16 units.
    QByteArray content = "BT /F1 12 Tf 40 160 Td 16 TL\n";
    for (const QString &line : lines) {
        // Characters outside Latin-1 become '?'. Backslashes are escaped first, so the backslashes
        // added before parentheses are not doubled.
        QByteArray text = line.toLatin1();
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += "(" + text + ") Tj T*\n";
    }
    content += "ET";
    // Object n is objects[n - 1], so the references "2 0 R", "4 0 R" and "5 0 R" depend on this
    // exact order.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Each offset is the byte position of that object's "n 0 obj" line, which the xref table must
    // give exactly.
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is objects + 1 because entry 0 is the free-list head. Each entry is 20 bytes; the
    // first object starts after the 9-byte header, giving "0000000009 00000 n ".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref holds the byte offset of the "xref" keyword, captured before the table was
    // appended.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly makes the open fail if the file already exists, so an existing file is never
    // overwritten. A short write also counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

} // namespace

QStringList create(const QString &folder)
{
    const QDir dir(folder);
    const QString longName = QStringLiteral(
        "Quarterly report of the regional office with every appendix and the signed minutes of the meeting.pdf");
    // The names cover a long CJK name, a long Latin name, markup-like text and ampersands,
    // alongside PDFs with a text layer and plain text files.
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("Invoice 2024-03-01.pdf"),
         textPdf({QStringLiteral("INVOICE No. 2024-0301"), QStringLiteral("Example Trading Ltd."),
                  QStringLiteral("Total: 128.00 EUR"), QStringLiteral("Date: 2024-03-01")})},
        {QStringLiteral("<b>x.pdf"), textPdf({QStringLiteral("<b>x</b> is not markup")})},
        {QStringLiteral("a & b.txt"), "Tom & Jerry\n"},
        {QStringLiteral("notes.txt"), "Shopping list\nmilk\nbread\n"},
        {QStringLiteral("二〇二四年度个人所得税综合所得汇算清缴申报表（最终确认版本）.txt"), "个人所得税\n"},
        {QStringLiteral("会议纪要.txt"), "会议纪要\n时间：2024年3月1日\n"},
        {longName, textPdf({QStringLiteral("Quarterly report")})},
    };
    QStringList names;
    for (const auto &[name, bytes] : files) {
        // The first failure returns at once, leaving any files already written on disk.
        if (!write(dir.filePath(name), bytes))
            return {};
        names << name;
    }
    // A solid fill with an inset rectangle, so the thumbnail has visible content.
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(0x4a, 0x90, 0xd9));
    {
        QPainter p(&image);
        p.fillRect(40, 40, 240, 120, QColor(0xf5, 0xc2, 0x42));
    }
    if (!image.save(dir.filePath(QStringLiteral("photo.png"))))
        return {};
    names << QStringLiteral("photo.png");
    // mkdir fails if the folder already exists, which also yields an empty result.
    if (!dir.mkdir(QStringLiteral("a & b")))
        return {};
    names << QStringLiteral("a & b");
    return names;
}

QStringList shownData(const QString &root)
{
    // The middle crumb is the temporary root's own folder name, so it differs on each run.
    return {
        // The temporary home's path in the crumbs.
        QStringLiteral("tmp"), QDir(root).dirName(), QStringLiteral("fixture"),
        // Folders the states make or name.
        QStringLiteral("Old scans"), QStringLiteral("Inbox"), QStringLiteral("Documents"),
        QStringLiteral("Downloads"), QStringLiteral("Desktop"), QStringLiteral("Archive"),
        QStringLiteral("empty-state"), QStringLiteral("deep"), QStringLiteral("level"), QStringLiteral("folders"),
        QStringLiteral("Projects"), QStringLiteral("Receipts"), QStringLiteral("Taxes"), QStringLiteral("links"),
        QStringLiteral("notes link"),
        // What the fixture's invoice says.
        QStringLiteral("Example Trading Ltd"), QStringLiteral("Example_Trading"), QStringLiteral("EUR"),
        // Applications a file opens with, from their desktop files.
        QStringLiteral("Text Editor"), QStringLiteral("Notes & Tasks"), QStringLiteral("Office Writer"),
        // Companies and titles of the made-up proposals.
        QStringLiteral("Globex Corporation"), QStringLiteral("Acme Widgets Inc"), QStringLiteral("Acme"),
        QStringLiteral("Castavet Attention Is All You Need"),
    };
}

QStringList favorites()
{
    return {QDir::homePath()};
}

ContentView *fillWithContent(BrowserState &state, QWidget *window)
{
    // The layout is installed on `window` with zero margins, and the view becomes the window's
    // child, so the window owns and deletes it.
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new ContentView(state, window);
    column->addWidget(view);
    return view;
}

QString sample(const char *zh, const char *en)
{
    // Any language other than "en" takes the Chinese text.
    return QString::fromUtf8(Loc::shared().language() == u"en" ? en : zh);
}

LocalBrain::Status refusedDownload()
{
    const SystemError refused = SystemError::fromNetwork(QNetworkReply::ConnectionRefusedError,
                                                         QStringLiteral("Connection refused"));
    // The advice and detail come from a SystemError built for a refused connection, so the status
    // carries the wording that path produces.
    return {LocalBrain::Status::Kind::failed, 0, false, refused.advice(), refused.detail()};
}

QString indexFailure(int resultCode, const QString &text)
{
    // Only the error's reason is returned, not its advice or detail.
    return SystemError::fromSqlite(resultCode, text).reason();
}

} // namespace Shots::Fixture
