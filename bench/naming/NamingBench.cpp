// Rules-only naming, two corpora:
//
//   naming_bench <folder>
// writes every document of the never-worse corpus into <folder>, proposes a name for each
// with no language model (read, detect, decide) and prints one tab-separated line per document:
//   <kind ok> <date ok> <name ok> <losses> <milliseconds> <label> <old name> → <proposed name>
//   <wrong date>
// with 1 or 0 for the checks, the number of things the proposal lost against the old name,
// and 1 when the name states another date than the document's.
//
//   naming_bench --receipts <source folder> <folder> <language> [--turned]
// copies every receipt_NNN.jpg of the source folder (each beside receipt_NNN.json, what a
// person reads on it: "date" as printed, day first, and "total", the amount paid) into a
// folder of its own under <folder> as "scan.jpg" (with --turned, turned a quarter turn
// clockwise, as a receipt photographed lying on a table often is), proposes a name with the
// interface in <language> (the text read is written beside it as "scan.txt") and prints
// one line per receipt:
//   <read> <date ok> <amount paid> <wrong amount or sign> <milliseconds> <receipt> <proposed name>
//   <wrong date>
// A date is wrong when it is neither the printed one nor the file's own (the date a name
// carries when the page shows none).
#include "Localization.h"
#include "NamingCore.h"
#include "NeverWorseCorpus.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QRegularExpression>
#include <QTransform>

#include <cstdio>

namespace {

int neverWorse(const QString &folder)
{
    Loc::shared().setOverride(QStringLiteral("zh-Hans"));
    if (!QDir().mkpath(folder))
        return 1;
    for (const NeverWorse::Document &document : NeverWorse::corpus()) {
        const QString path = NeverWorse::write(document, folder);
        const NeverWorse::Outcome outcome = NeverWorse::propose(path);
        const Proposal &p = outcome.proposal;
        bool nameOk = document.keptReason.isEmpty() ? p.changed : !p.changed && p.reason == document.keptReason;
        for (const QString &part : document.parts)
            nameOk = nameOk && p.newName.contains(part);
        const int lost = int(NeverWorse::losses(p.oldName, p.newName, outcome.match.base, outcome.read.text).size());
        const QString date = NeverWorse::dateOf(p.newName);
        const bool wrongDate = !date.isEmpty() && !document.date.isEmpty() && date != document.date;
        std::printf("%d\t%d\t%d\t%d\t%.1f\t%s\t%s → %s\t%d\n", outcome.match.kind == document.kind,
                    date == document.date, nameOk, lost, outcome.milliseconds, document.label,
                    qPrintable(p.oldName), qPrintable(p.newName), wrongDate);
    }
    return 0;
}

// A receipt's printed date ("14/02/2019", "23-11-17", "08 JUN 2018", "28 MAR 18",
// "25/FEB/2017", "2018-02-16", "2018/02/22"), day first unless the year leads, as
// YYYY-MM-DD; "" when it cannot be read.
QString printedDate(const QString &printed)
{
    static const QRegularExpression numeric(QStringLiteral(R"(^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})$)"));
    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})[/.-](\d{1,2})[/.-](\d{1,2})$)"));
    static const QRegularExpression named(QStringLiteral(R"(^(\d{1,2})[\s/-]+([A-Za-z]{3})\w*[\s/-]+(\d{2}|\d{4})$)"));
    const auto fullYear = [](const QString &year) { return year.size() == 2 ? 2000 + year.toInt() : year.toInt(); };
    // As a person copied it: "(06/12/2016)" is the date between its brackets.
    QString t = printed.trimmed();
    if (t.startsWith(u'(') && t.endsWith(u')'))
        t = t.mid(1, t.size() - 2).trimmed();
    QDate date;
    if (const auto m = numeric.match(t); m.hasMatch()) {
        date = QDate(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m = yearFirst.match(t); m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const auto m = named.match(t); m.hasMatch()) {
        static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
        date = QDate(fullYear(m.captured(3)), int(months.indexOf(m.captured(2).toLower())) + 1,
                     m.captured(1).toInt());
    }
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// The amount as a name writes it: no thousands separators, no ".00".
QString nameAmount(const QString &total)
{
    QString number = total;
    number.remove(QRegularExpression(QStringLiteral(R"([^0-9.])")));
    if (number.endsWith(QLatin1String(".00")))
        number.chop(3);
    return number;
}

// The money figures a name carries: its parts that are a figure, with or without a
// currency sign or code before it ("MYR31.45", "$8.20", "159"); dates are no figures.
QStringList figuresIn(const QString &name)
{
    static const QRegularExpression figure(QStringLiteral(R"(^(?:[¥$€£]|RM|[A-Z]{3})?(\d[\d,]*(?:\.\d+)?)$)"));
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$|^\d{8}$)"));
    QString base = name;
    if (const qsizetype dot = base.lastIndexOf(u'.'); dot > 0)
        base.truncate(dot);
    QStringList figures;
    for (const QString &part : base.split(u'_')) {
        if (date.match(part).hasMatch())
            continue;
        if (const auto m = figure.match(part); m.hasMatch())
            figures << m.captured(1);
    }
    return figures;
}

// The receipt as the bench names it: a copy, or one turned a quarter turn.
bool placeReceipt(const QString &from, const QString &to, bool turned)
{
    if (QFile::exists(to))
        return true;
    if (!turned)
        return QFile::copy(from, to);
    const QImage image(from);
    return !image.isNull() && image.transformed(QTransform().rotate(90)).save(to, "JPEG", 92);
}

int receipts(const QString &source, const QString &folder, const QString &language, bool turned)
{
    Loc::shared().setOverride(language);
    const QStringList files = QDir(source).entryList({QStringLiteral("receipt_*.jpg")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no receipt_*.jpg in %s\n", qPrintable(source));
        return 1;
    }
    for (const QString &file : files) {
        const QString stem = file.chopped(4);
        QFile keyFile(QDir(source).filePath(stem + QStringLiteral(".json")));
        if (!keyFile.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject key = QJsonDocument::fromJson(keyFile.readAll()).object();
        const QString place = QDir(folder).filePath(language + QLatin1Char('/') + stem);
        const QString path = place + QStringLiteral("/scan.jpg");
        if (!QDir().mkpath(place) || !placeReceipt(QDir(source).filePath(file), path, turned))
            return 1;

        const NeverWorse::Outcome outcome = NeverWorse::propose(path);
        const QString name = outcome.proposal.newName;
        // What was read, beside the scan, to see why a name came out as it did.
        QFile textFile(place + QStringLiteral("/scan.txt"));
        if (textFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            textFile.write(outcome.read.text.toUtf8());
        const QString total = key.value(QStringLiteral("total")).toString();
        const QString paid = nameAmount(total);
        const QString date = printedDate(key.value(QStringLiteral("date")).toString());
        const bool read = outcome.read.text.trimmed().size() >= 8;
        const QString named = NeverWorse::dateOf(name);
        const bool dateOk = !date.isEmpty() && named == date;
        const bool wrongDate = !date.isEmpty() && !named.isEmpty() && named != date
            && named != Core::documentDate(path);
        const QStringList figures = figuresIn(name);
        const bool paidOk = figures.contains(paid);
        bool wrong = false;
        for (const QString &f : figures)
            wrong = wrong || nameAmount(f) != paid;
        // A ringgit receipt's name carries "RM", "MYR" or no sign; "$" only where it is printed.
        static const QRegularExpression sign(QStringLiteral("[¥€£]"));
        static const QRegularExpression otherCode(QStringLiteral("(?:^|_)(?!MYR)[A-Z]{3}[0-9]"));
        wrong = wrong || name.contains(sign) || (name.contains(u'$') && !total.contains(u'$'))
                || name.contains(otherCode);
        std::printf("%d\t%d\t%d\t%d\t%.0f\t%s\t%s\t%d\n", read, dateOk, paidOk, wrong, outcome.milliseconds,
                    qPrintable(stem), qPrintable(name), wrongDate);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool turned = args.size() == 5 && args[4] == QLatin1String("--turned");
    if ((args.size() == 4 || turned) && args[0] == QLatin1String("--receipts"))
        return receipts(args[1], args[2], args[3], turned);
    if (args.size() == 1)
        return neverWorse(args[0]);
    std::fprintf(stderr, "usage: naming_bench <folder>\n"
                         "       naming_bench --receipts <source folder> <folder> <language> [--turned]\n");
    return 2;
}
