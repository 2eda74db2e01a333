/*
 * Makes the first-run demo's sample folder and files and removes them again. makeDir names a
 * folder in the temporary directory with the language's prefix and records it in madeHere under a
 * mutex; removeSampleDirs takes that list and deletes only entries that still look like sample
 * folders. fill writes the chosen set's samples, each as its lines joined by newlines, sending
 * PDFs through pdf(), which falls back to a text file when the PDF cannot be written.
 */
#include "SampleGen.h"

#include "FileSystem.h"
#include "Localization.h"
#include "TextPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>

namespace {

// Exact comparison: any language code other than "en" selects the Chinese set and prefix.
bool english()
{
    return Loc::shared().language() == u"en";
}

// The extension of `name` decides how fill writes it: ".pdf" goes through pdf(), anything else is
// written as UTF-8 text.
struct Sample
{
    QString name;
    QStringList lines;
};

// The paper's title page is the same in both sets; its authors are invented.
const QStringList paper = {
    QStringLiteral("Attention Is All You Need"),
    QStringLiteral("Mirela Castavet, Joren Pfalzgraf, Ines Valdoroux, Tobiah Kennerly"),
    QStringLiteral("arXiv:1706.03762"),
    QStringLiteral("Abstract"),
    QStringLiteral("The dominant sequence transduction models are based on complex recurrent or "
                   "convolutional neural networks..."),
    QStringLiteral("References"),
    QStringLiteral("[1] ..."),
};

// Three PDFs and one text file; fill returns their paths in this order.
QList<Sample> englishSet()
{
    return {
        {QStringLiteral("Scan_001.pdf"),
         {QStringLiteral("IKEA US LLC"), QStringLiteral("Invoice"),
          QStringLiteral("Invoice No. 24317000000123456"), QStringLiteral("Invoice Date: 2026-06-18"),
          QStringLiteral("Item: BILLY Bookcase"), QStringLiteral("Total USD $1,280.00"),
          QStringLiteral("Tax ID 91-3100000XXXXXXXX1A")}},
        {QStringLiteral("download.pdf"), paper},
        {QStringLiteral("untitled.txt"),
         {QStringLiteral("Payment Confirmation"), QStringLiteral("Transfer Successful"),
          QStringLiteral("Payee: Dorian Vessaly"), QStringLiteral("Amount $3,500.00"),
          QStringLiteral("Paid at 2026-06-20 14:32")}},
        {QStringLiteral("download (3).pdf"),
         {QStringLiteral("E-Ticket Itinerary"), QStringLiteral("United Airlines UA1501"),
          QStringLiteral("San Francisco (SFO) — New York (JFK)"),
          QStringLiteral("Departure 2026-07-03 08:25"), QStringLiteral("Seat 12A")}},
    };
}

// Two PDFs and two text files, so this set writes a different mix than the English one.
QList<Sample> chineseSet()
{
    return {
        {QStringLiteral("扫描件_001.pdf"),
         {QStringLiteral("上海宜家家居有限公司"), QStringLiteral("电子发票"),
          QStringLiteral("发票号码 24317000000123456"), QStringLiteral("开票日期：2026-06-18"),
          QStringLiteral("货物或应税劳务名称：BILLY 书柜"), QStringLiteral("价税合计（小写）¥1280.00"),
          QStringLiteral("纳税人识别号 91310000XXXXXXXX1A")}},
        {QStringLiteral("下载 (3).pdf"), paper},
        {QStringLiteral("新建文本文档.txt"),
         {QStringLiteral("微信支付"), QStringLiteral("转账成功"), QStringLiteral("收款方：闵律师"),
          QStringLiteral("金额 ¥3500.00"), QStringLiteral("支付时间 2026-06-20 14:32")}},
        {QStringLiteral("未命名.txt"),
         {QStringLiteral("电子客票行程单"), QStringLiteral("中国国航 CA1501"),
          QStringLiteral("北京首都 — 上海虹桥"), QStringLiteral("出发日期 2026-07-03 08:25"),
          QStringLiteral("座位 12A")}},
    };
}

// isSampleDir accepts both prefixes whatever the current language, so a folder made before a
// language switch is still removed.
const QString englishPrefix = QStringLiteral("Marovel Sample-");
const QString chinesePrefix = QStringLiteral("Marovel 示例-");

} // namespace

// Only direct children of the temporary directory count; cleanPath makes "/tmp/" and "/tmp"
// compare equal. The part after the prefix is not checked.
bool SampleGen::isSampleDir(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    return QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir::tempPath())
           && (name.startsWith(englishPrefix) || name.startsWith(chinesePrefix));
}

namespace {

// The sample folders this process made: only these are its own to remove. Another
// Marovel running at the same time shows its own, which stay.
QMutex madeLock;
// Guarded by madeLock: makeDir appends, removeSampleDirs empties.
QStringList madeHere;

} // namespace

void SampleGen::removeSampleDirs()
{
    QStringList made;
    {
        QMutexLocker locker(&madeLock);
        // Swapping under the lock empties the shared list and lets deletion run unlocked; a
        // makeDir during removal lands in the fresh list for a later call.
        made.swap(madeHere);
    }
    for (const QString &path : std::as_const(made)) {
        // Rechecked before deleting, so removeTree runs only on a real directory, not a link,
        // directly in the temporary folder with a sample name.
        if (isSampleDir(path) && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            FileSystem::removeTree(path); // one that cannot go stays
    }
}

QString SampleGen::makeDir()
{
    const QString prefix = english() ? englishPrefix : chinesePrefix;
    // The first group of a new UUID: eight upper-case hexadecimal digits.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    const QString path = QDir(QDir::tempPath()).filePath(prefix + id);
    QDir().mkpath(path); // a failure leaves a path to a missing folder, which callers accept
    QMutexLocker locker(&madeLock);
    madeHere << path;
    return path;
}

QStringList SampleGen::fill(const QString &dir)
{
    QStringList paths;
    // The language is read again here, so the set can differ from the prefix makeDir chose if the
    // language changed in between.
    for (const Sample &sample : english() ? englishSet() : chineseSet()) {
        // No trailing newline after the last line.
        const QString text = sample.lines.join(u'\n');
        if (sample.name.endsWith(u".pdf")) {
            paths << pdf(dir, sample.name, text);
        } else {
            const QString path = QDir(dir).filePath(sample.name);
            FileSystem::writeNew(path, text.toUtf8()); // a failure leaves a missing file
            paths << path;
        }
    }
    return paths;
}

QString SampleGen::pdf(const QString &dir, const QString &name, const QString &text)
{
    const QString path = QDir(dir).filePath(name);
    // Only a return of 0 counts as written; any other value falls back to text.
    if (FileSystem::writeNew(path, TextPdf::page(text)) == 0)
        return path;
    // completeBaseName drops only the last suffix: "download (3).pdf" becomes "download (3).txt".
    const QString fallback = QDir(dir).filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".txt"));
    // The fallback's result is not checked; its path is returned either way.
    FileSystem::writeNew(fallback, text.toUtf8());
    return fallback;
}
