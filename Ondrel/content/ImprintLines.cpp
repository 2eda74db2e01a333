#include "ImprintLines.h"

#include "DocumentStructure.h"
#include "RowPatterns.h"

namespace ImprintLines {

const QList<Row> &table()
{
    static const QList<Row> rows{
        {"a copyright notice", R"(©|\bcopyright\b|\ball\s+rights\s+reserved\b|\balle\s+Rechte\s+vorbehalten\b|版权所有)",
         Reach::alone, false},
        // "(c)" also numbers the third item of a list; as a copyright mark it stands with
        // the holder and the years, and no other figure.
        {"a copyright mark with its years",
         R"(^[^0-9]*\(c\)[^0-9]*(?:(?:19|20)[0-9]{2}(?:\s*[-–/]\s*(?:19|20)[0-9]{2})?[^0-9]*)+$)",
         Reach::alone, true},
        {"a managing director or the board in the imprint",
         R"(\b(?:managing\s+directors?|directors|geschäftsführ(?:er|erin|ung)|vorstand)\s*[:：]|\bgeschäftsführer(?:in)?\b)",
         Reach::alone, false},
        {"the registered office or the company register",
         R"(\b(?:registered\s+(?:office|address)|registered\s+in\s+(?:england|scotland|wales|ireland|northern\s+ireland)|company\s+(?:registration\s+)?(?:no|number)|sitz\s+der\s+gesellschaft|registergericht|amtsgericht|handelsregister|HR[AB]\s*[0-9])\b)",
         Reach::alone, false},
        {"the style sheet that rendered the page",
         R"(\b(?:style\s*sheets?|XSLT?|visuali[sz]ations?|visualisierung)\b)", Reach::alone, false},
        {"a version line", R"(^\W*(?:(?:version|stand|release)\b|vers\.)|\bversion\s*:?\s*v?[0-9]+(?:\.[0-9]+)+)",
         Reach::besideImprint, false},
    };
    return rows;
}

namespace {

bool matchesRow(const Row &row, const QString &line)
{
    return Rx::matches(Rx::rowPattern(table(), row), line) && !(row.notProse && DocumentStructure::isProse(line));
}

bool isImprint(const QString &line, Reach reach)
{
    for (const Row &row : table()) {
        if (row.reach == reach && matchesRow(row, line))
            return true;
    }
    return false;
}

} // namespace

QString blanked(const QString &text)
{
    QStringList lines = text.split(u'\n');
    std::vector<bool> imprint(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        imprint[i] = isImprint(lines[i].trimmed(), Reach::alone);
    // A caption that ends its line ("Geschäftsführer:") has its value on the next one: a
    // director's name left behind would read as a name of the page's own.
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {
        const QString line = lines[i].trimmed();
        if (imprint[i] && (line.endsWith(u':') || line.endsWith(u'：')))
            imprint[i + 1] = true;
    }
    // Lines near one of them, up to two lines away, when they read like its companions.
    constexpr qsizetype reach = 2;
    std::vector<bool> beside(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!imprint[i])
            continue;
        for (qsizetype j = std::max<qsizetype>(0, i - reach); j <= std::min(lines.size() - 1, i + reach); ++j)
            beside[j] = beside[j] || (!imprint[j] && isImprint(lines[j].trimmed(), Reach::besideImprint));
    }
    bool changed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (imprint[i] || beside[i]) {
            lines[i].clear();
            changed = true;
        }
    }
    return changed ? lines.join(u'\n') : text;
}

} // namespace ImprintLines
