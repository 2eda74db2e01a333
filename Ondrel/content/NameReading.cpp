#include "NameReading.h"

#include "NameClues.h"
#include "NumberLabels.h"
#include "ScenarioDetector.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace NameReading {

namespace {

using Match = QRegularExpressionMatch;

QString stemOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a short tail counts as an extension: "com.example.app" keeps its dots.
    if (dot <= 0 || name.size() - dot > 6)
        return name;
    return name.left(dot);
}

int number(const QString &digits)
{
    return digits.toInt();
}

QString isoDay(const QString &year, const QString &month, const QString &day)
{
    return ScenarioDetector::validISO(year, month, day).value_or(QString());
}

QString isoMonth(const QString &year, int month)
{
    const QString day = isoDay(year, QString::number(month), QStringLiteral("1"));
    return day.left(7);
}

// The time written right after a date: " 09.41.07", "_094107", "-09-41-07-512",
// " at 2.22.31 PM".
struct TimeHit
{
    QString time; // "HH-mm-ss"
    qsizetype length = 0;
};

TimeHit timeAfter(const QString &stem, qsizetype from)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:\s*at\s*|[\s_\-T]?)(\d{1,2})[.\-:_]?(\d{2})[.\-:_]?(\d{2})(?:[.\-_]?\d{3})?(?:\s*([AaPp][Mm]))?(?!\d))"));
    const Match m = pattern.match(stem.mid(from));
    if (!m.hasMatch())
        return {};
    int hour = number(m.captured(1));
    const int minute = number(m.captured(2));
    const int second = number(m.captured(3));
    const QString half = m.captured(4).toLower();
    if (half == u"pm" && hour < 12)
        hour += 12;
    else if (half == u"am" && hour == 12)
        hour = 0;
    if (hour > 23 || minute > 59 || second > 59)
        return {};
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return {two(hour) + u'-' + two(minute) + u'-' + two(second), m.capturedLength(0)};
}

struct DateHit
{
    QString date;
    qsizetype start = -1;
    qsizetype length = 0;
    bool withTime = false; // a day, which a capture time may follow
};

int monthOfName(const QString &word)
{
    return ScenarioDetector::monthIndexTable().value(word.left(3).toLower(), 0);
}

// The leftmost date the name carries, in any of the forms cameras, phones, desktops,
// scanners and people write.
DateHit dateIn(const QString &stem)
{
    static const QString months = QStringLiteral(
        "(jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|"
        "sep(?:t|tember)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)");
    struct Form
    {
        QRegularExpression pattern;
        std::function<DateHit(const Match &)> read;
    };
    static const QList<Form> forms = [&] {
        const auto options = QRegularExpression::CaseInsensitiveOption;
        return QList<Form>{
            // 2022年07月09日, 2022年7月
            {QRegularExpression(QStringLiteral(R"((20\d{2})\s*年\s*(\d{1,2})\s*月(?:\s*(\d{1,2})\s*日)?)")),
             [](const Match &m) {
                 return m.captured(3).isEmpty()
                            ? DateHit{isoMonth(m.captured(1), number(m.captured(2)))}
                            : DateHit{isoDay(m.captured(1), m.captured(2), m.captured(3)), -1, 0, true};
             }},
            // 2021-11-08, 2021_11_08, 2021.11.08
            {QRegularExpression(QStringLiteral(R"((?<!\d)(20\d{2})([-_./])(\d{1,2})\2(\d{1,2})(?!\d))")),
             [](const Match &m) {
                 return DateHit{isoDay(m.captured(1), m.captured(3), m.captured(4)), -1, 0, true};
             }},
            // 20220917, 20220614_094107, 20240305142231
            {QRegularExpression(QStringLiteral(R"((?<!\d)(20\d{2})(\d{2})(\d{2})(?=\d{6}(?!\d)|(?!\d)))")),
             [](const Match &m) {
                 return DateHit{isoDay(m.captured(1), m.captured(2), m.captured(3)), -1, 0, true};
             }},
            // Sep2022, September_2022
            {QRegularExpression(QStringLiteral(R"((?<![a-z])%1[-_ .]?(20\d{2})(?!\d))").arg(months), options),
             [](const Match &m) { return DateHit{isoMonth(m.captured(2), monthOfName(m.captured(1)))}; }},
            // 2022Sep, 2022-September
            {QRegularExpression(QStringLiteral(R"((?<!\d)(20\d{2})[-_ .]?%1(?![a-z]))").arg(months), options),
             [](const Match &m) { return DateHit{isoMonth(m.captured(1), monthOfName(m.captured(2)))}; }},
            // 2024-07: a month, when nothing that could be a day or a number follows
            {QRegularExpression(QStringLiteral(R"((?<![\d.])(20\d{2})[-_.](\d{2})(?![\-_.]?\d))")),
             [](const Match &m) { return DateHit{isoMonth(m.captured(1), number(m.captured(2)))}; }},
        };
    }();
    DateHit best;
    for (const Form &form : forms) {
        auto it = form.pattern.globalMatch(stem);
        while (it.hasNext()) {
            const Match m = it.next();
            DateHit hit = form.read(m);
            if (hit.date.isEmpty())
                continue;
            if (best.start < 0 || m.capturedStart(0) < best.start) {
                hit.start = m.capturedStart(0);
                hit.length = m.capturedLength(0);
                best = hit;
            }
            break;
        }
    }
    return best;
}

// Words people write into a name for a document's kind. "paper" and "article" are no
// such words: they name what many downloads are.
const QSet<QString> &kindWords()
{
    static const QSet<QString> words{
        "invoice", "invoices", "receipt", "receipts", "statement", "statements", "contract",
        "contracts", "agreement", "agreements", "ticket", "tickets", "eticket", "booking",
        "bookings", "payment", "payments", "bill", "bills",
        "发票", "收据", "账单", "对账单", "合同", "协议", "行程单", "凭证"};
    return words;
}

const QSet<QString> &genericWords()
{
    // Kind words and the words desktops, phones and scanners put into names.
    static const QSet<QString> words = [] {
        QSet<QString> set{
            "screenshot", "screenshots", "screen", "shot", "capture", "snip", "snipaste",
            "cleanshot", "from", "at", "am", "pm", "the", "of", "and", "scan", "scans", "scanned",
            "inv", "final", "paper", "article", "dzfp", "whatsapp", "mvimg",
            "截图", "截屏", "屏幕截图", "微信截图", "屏幕快照", "副本", "扫描", "扫描件"};
        for (const QString &word : kindWords())
            set.insert(word);
        for (const QString &word : ScenarioDetector::genericNameWords())
            set.insert(word);
        return set;
    }();
    return words;
}

// The kind words of a part of a name: the part itself ("发票") or a word inside it
// ("Tenancy-Agreement", "Invoice-4F2A1C3D-0007").
QStringList kindWordsIn(const QString &part)
{
    static const QRegularExpression letters(QStringLiteral(R"([\p{L}\p{M}]+)"));
    QStringList found;
    auto it = letters.globalMatch(part);
    while (it.hasNext()) {
        const QString word = it.next().captured(0);
        if (kindWords().contains(word.toLower()))
            found << word;
    }
    return found;
}

// A name an application gives a new file; a copy's name says what the original's does.
bool isDefaultName(const QString &fileName)
{
    static const QRegularExpression copyOf(QStringLiteral("^copy of "),
                                           QRegularExpression::CaseInsensitiveOption);
    return ScenarioDetector::isGenericName(QString(fileName).remove(copyOf));
}

bool hasHan(const QString &text)
{
    for (QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return true;
    }
    return false;
}

int letterCount(const QString &text)
{
    int count = 0;
    for (QChar c : text)
        count += c.isLetter() ? 1 : 0;
    return count;
}

QString squeezed(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// A run of letters and digits short enough to be a flat's, a room's or a seat's ("3B",
// "A12").
bool isShortCode(const QString &found)
{
    const bool letter = std::any_of(found.begin(), found.end(), [](QChar c) { return c.isLetter(); });
    const bool digit = std::any_of(found.begin(), found.end(), [](QChar c) { return c.isDigit(); });
    return found.size() >= 2 && found.size() <= 4 && letter && digit;
}

// A run holding a digit that identifies something: five characters or more, a labelled
// number of three digits or more ("INV-0042"), or a short code of letters and digits
// ("3B"). After another generic word the number alone counts ("document-0003" is a
// counter).
bool isIdentifier(const QString &found)
{
    const qsizetype dash = found.indexOf(u'-');
    const QString lead = dash > 0 ? found.left(dash) : QString();
    const qsizetype rest = found.size() - dash - 1;
    if (!lead.isEmpty() && NumberLabels::isLabel(lead))
        return rest >= 3;
    if (!lead.isEmpty() && isGenericWord(lead))
        return rest >= 5;
    return found.size() >= 5 || isShortCode(found);
}

} // namespace

bool isGenericWord(const QString &word)
{
    return genericWords().contains(word.toLower());
}

Reading read(const QString &fileName)
{
    Reading reading;
    QString rest = stemOf(fileName.trimmed());
    const NameClues::MadeBy maker = NameClues::madeBy(rest);
    reading.madeBy = maker.label;
    rest.remove(0, maker.length);

    const DateHit date = dateIn(rest);
    if (!date.date.isEmpty()) {
        reading.date = date.date;
        qsizetype length = date.length;
        if (date.withTime) {
            const TimeHit time = timeAfter(rest, date.start + date.length);
            reading.time = time.time;
            length += time.length;
        }
        rest.replace(date.start, length, QStringLiteral(" "));
    }

    static const QRegularExpression appPattern(
        QStringLiteral(R"((?<![A-Za-z0-9.])([a-z][a-z0-9_]*(?:\.[a-z][a-z0-9_]*){2,})(?![A-Za-z0-9]))"));
    if (const Match m = appPattern.match(rest); m.hasMatch())
        reading.app = m.captured(1);

    // A person's periods; in a maker's name a year is part of its stamp.
    if (reading.madeBy.isEmpty()) {
        for (const NameClues::PeriodHit &period : NameClues::periodsIn(rest)) {
            reading.periods << period.text;
            rest.replace(period.start, period.text.size(), QString(period.text.size(), u' '));
        }
    }
    if (isDefaultName(fileName.trimmed())) {
        reading.kept << reading.periods;
        return reading;
    }

    static const QRegularExpression identifierPattern(
        QStringLiteral(R"((?<![A-Za-z0-9])(?:[A-Za-z]{1,4}-)?[A-Za-z]*\d[A-Za-z0-9]*(?:[-.][A-Za-z]*\d[A-Za-z0-9]*)*)"));
    static const QRegularExpression separators(QStringLiteral(R"([\s_]+)"));
    for (const QString &part : rest.split(separators, Qt::SkipEmptyParts)) {
        const QString token = ScenarioDetector::trimChars(part, u" .-,()[]【】（）");
        if (token.isEmpty())
            continue;
        if (token == reading.app) {
            reading.kept << token;
            continue;
        }
        // A maker numbers its files: "DSC01234", "WA0001", "0003" are no identifiers.
        if (!reading.madeBy.isEmpty() && NameClues::isCounter(token))
            continue;
        bool identifier = false;
        auto it = identifierPattern.globalMatch(token);
        while (it.hasNext()) {
            const QString found = it.next().captured(0);
            if (isIdentifier(found)) {
                reading.identifiers << found;
                identifier = true;
            }
        }
        reading.kinds << kindWordsIn(token);
        if (isGenericWord(token))
            continue;
        // "CV" is the one title word shorter than three letters.
        const bool word = hasHan(token) || letterCount(token) >= 3
                          || token.compare(u"CV", Qt::CaseInsensitive) == 0;
        if (word && !identifier)
            reading.words << token;
        if (word || identifier)
            reading.kept << token;
    }
    reading.kept << reading.periods;
    return reading;
}

bool holdsIdentifier(const QString &name, const QString &identifier)
{
    const QString haystack = squeezed(name);
    QString needle = squeezed(identifier);
    if (haystack.contains(needle))
        return true;
    static const QRegularExpression version(QStringLiteral(R"((?<=\d)v\d{1,2}$)"));
    needle.remove(version);
    return !needle.isEmpty() && haystack.contains(needle);
}

} // namespace NameReading
