#include "DocumentStructure.h"

#include "AmountClues.h"
#include "ContentPatterns.h"
#include "Keywords.h"
#include "NameClues.h"
#include "NumberLabels.h"
#include "ScenarioDetection.h"
#include "ScenarioDetector.h"
#include "TextUtil.h"

#include <QSet>
#include <QStringList>

namespace DocumentStructure {

namespace {

using ContentPatterns::Id;

bool matches(Id id, const QString &text)
{
    return Rx::matches(ContentPatterns::get(id), text);
}

bool containsHan(const QString &text)
{
    return matches(Id::cjkIdeograph, text);
}

// The non-empty lines of a page, without heading markup.
QStringList pageLines(const QString &page)
{
    QStringList lines;
    for (const QString &line : page.split(u'\n')) {
        const QString text = headingText(line.trimmed());
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

bool isLetterhead(const QString &line)
{
    return matches(Id::letterheadLine, line);
}

// A line that closes a sentence, never a title's: "… this quarter.", "各部门：".
bool endsLikeSentence(const QString &line)
{
    if (line.isEmpty())
        return false;
    if (QStringView(u"。，,;；:：!！?？").contains(line.back()))
        return true;
    return line.endsWith(u'.') && !isLetterhead(line);
}

// A line that names what the document is: a report, a policy, a notice, 通知, 办法…
bool namesItself(const QString &line)
{
    const qsizetype length = TextUtil::graphemeCount(line);
    if (length < 2 || endsLikeSentence(line))
        return false;
    if (containsHan(line))
        return length <= 40 && matches(Id::titleWordChinese, withoutTrailingNote(line));
    // A field of a form ("Terms: Due on receipt", "Subject: Your receipt") is no title,
    // unless its label is a notice's or a course's own ("Important Notice: …").
    if (matches(Id::labelLine, line)) {
        const QString label = line.section(u':', 0, 0);
        if (!matches(Id::noticeTitleLatin, label) && !matches(Id::notesTitleLatin, label))
            return false;
    }
    return length <= 80 && matches(Id::titleWordLatin, line);
}

// What may stand above a title: a letterhead, a person's name, a series or brand line.
// Short, and not a sentence.
bool mayStandAboveTitle(const QString &line)
{
    return TextUtil::graphemeCount(line) <= 48 && (isLetterhead(line) || !endsLikeSentence(line));
}

// The title that starts at `lines[i]`, with the next line when the title goes on there:
// the line ends in a word that needs one after it ("… Storage of", "关于…的"), the next
// begins in lower case, or a Chinese "关于…" line is closed by the genre word below it
// ("关于加强采购管理" / "工作的通知").
QString titleFrom(const QStringList &lines, qsizetype i)
{
    const QString &line = lines[i];
    if (i + 1 >= lines.size())
        return line;
    const QString &next = lines[i + 1];
    if (endsLikeSentence(next) || TextUtil::graphemeCount(next) > 60)
        return line;
    if (containsHan(line)) {
        const bool opened = line.startsWith(QStringLiteral("关于")) || matches(Id::titleContinues, line);
        const bool closed = TextUtil::graphemeCount(next) <= 20
                            && matches(Id::titleWordChinese, withoutTrailingNote(next));
        if (opened && closed && !matches(Id::titleWordChinese, withoutTrailingNote(line)))
            return line + next;
        return line;
    }
    if (matches(Id::titleContinues, line) || (!next.isEmpty() && next.front().isLower()))
        return line + u' ' + next;
    return line;
}

bool containsDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The old rule: a line of 4 to 34 characters with a letter, not ending like a sentence.
// A labelled number ("Employee No: 00451278", "工号：100234") or an account number is a
// field of the document, never its title.
bool titleShaped(const QString &line)
{
    const qsizetype length = TextUtil::graphemeCount(line);
    if (length < 4 || length > 34)
        return false;
    if ((matches(Id::labelLine, line) && containsDigit(line)) || matches(Id::accountNumber, line))
        return false;
    if (line.endsWith(u'。') || line.endsWith(u'.') || line.endsWith(u'，') || line.endsWith(u','))
        return false;
    // A date's line ("October 1, 2024", "2024年7月15日") dates the page, or a sentence
    // broken over lines; it never names it.
    const QString words = ScenarioDetector::withoutDates(line);
    const bool letter = std::any_of(words.begin(), words.end(), [](QChar c) { return c.isLetter(); });
    return letter && !ScenarioDetector::slug(line).isEmpty();
}

// A field of a form or an invoice, never a title: an amount, a part of one or a tax rate
// under its label ("Subtotal 480.00", "Nettobetrag gl. 19 % MwSt"), a label and a sum of
// money ("ご請求金額 ¥55,000"), the currency ("Währung EUR"), a number and its label alone
// ("Steuernummer 12/345/67890"), a party under its role's label ("Kunde: Beta Handel
// GmbH"), or the addressee's name and honorific ("株式会社ミナト企画御中").
bool isFieldLine(const QString &line)
{
    using AmountClues::Meaning;
    using NameClues::Role;
    static const Rx::Pattern moneyAtEnd(
        QStringLiteral(R"((?:[¥￥$€£][ \t]?[0-9][0-9.,]*|[0-9][0-9.,]*[ \t]?(?:[¥￥$€£円元]|(?-i:EUR|USD|GBP|CNY|JPY)\b))[ \t]*$)"),
        Rx::NoOptions);
    if (Rx::matches(moneyAtEnd, line))
        return true;
    static const Rx::Pattern partyCaption(QStringLiteral(R"(^[ \t]*(?:)") + NameClues::partyPatternOf(Role::addressee)
                                              + u'|' + NameClues::partyPatternOf(Role::sender)
                                              + QStringLiteral(R"()[ \t]*[:：])"),
                                          Rx::CaseInsensitive);
    if (matches(Id::labelLine, line) && Rx::matches(partyCaption, line))
        return true;
    const bool amountLabel = AmountClues::says(line, Meaning::subtotal) || AmountClues::says(line, Meaning::tax)
                             || AmountClues::says(line, Meaning::total) || AmountClues::says(line, Meaning::paid)
                             || matches(Id::totalLabelDue, line) || matches(Id::totalLabelPlain, line);
    static const Rx::Pattern rate(QStringLiteral(R"([0-9][ \t]?%)"), Rx::NoOptions);
    if (amountLabel && (Rx::matches(rate, line) || matches(Id::amountDecimals, line)))
        return true;
    if (AmountClues::says(line, Meaning::currency))
        return true;
    static const Rx::Pattern labelledNumber(QStringLiteral(R"(^\W*)") + NumberLabels::labelPattern()
                                                + QStringLiteral(R"([ \t]*[:：.#]{0,2}[ \t]*(?-i:(?=[^a-z]*[0-9])[0-9A-Z/._ -]+)$)"),
                                            Rx::CaseInsensitive);
    return Rx::matches(labelledNumber, line) || ScenarioDetector::namesAnAddressee(line);
}

// A title that names a guide, a how-to or a template, in its words or in the note after
// it. A label line ("Tips: 2.00") or a single word is no such title.
bool namesAGuide(const QString &title)
{
    if (title.isEmpty() || matches(Id::labelLine, title))
        return false;
    if (containsHan(title))
        return matches(Id::guideTitleChinese, ScenarioDetector::keywordText(title));
    return title.split(u' ', Qt::SkipEmptyParts).size() >= 2 && matches(Id::guideTitleLatin, title);
}

} // namespace

QString headingText(const QString &line)
{
    static constexpr QStringView marks = u"#>*•·=_-";
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && (marks.contains(line[start]) || line[start].isSpace()))
        ++start;
    while (end > start && (QStringView(u"#*=_").contains(line[end - 1]) || line[end - 1].isSpace()))
        --end;
    return line.mid(start, end - start);
}

QString title(const QString &page)
{
    const QStringList lines = pageLines(page);
    // A line that names the document, below at most two lines that may stand above it.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, lines.size()); ++i) {
        const QString candidate = titleFrom(lines, i);
        if (namesItself(candidate) && !isFieldLine(candidate) && !ScenarioDetector::slug(candidate).isEmpty())
            return candidate;
        if (!mayStandAboveTitle(lines[i]))
            break;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (titleShaped(lines[i]) && !isFieldLine(lines[i]))
            return titleFrom(lines, i);
    }
    return QString();
}

Genre genre(const QString &page, const QString &title)
{
    if (namesAGuide(title))
        return Genre::guide;
    const QString named = withoutTrailingNote(title);
    if (!named.isEmpty()) {
        const QString keys = ScenarioDetector::keywordText(named);
        if (matches(Id::policyTitleLatin, named) || matches(Id::policyTitleChinese, keys))
            return Genre::policy;
        // "Convertible Notes Purchase Agreement" is an agreement; Chinese titles are told
        // by their last word ("合同管理培训讲义").
        const bool agreement = Keywords::any({QStringLiteral("Agreement"), QStringLiteral("Contract")}, named);
        if ((!agreement && matches(Id::noticeTitleLatin, named)) || matches(Id::noticeTitleChinese, keys))
            return Genre::notice;
        if ((!agreement && matches(Id::notesTitleLatin, named)) || matches(Id::notesTitleChinese, keys))
            return Genre::notes;
    }
    if (Rx::allMatches(ContentPatterns::get(Id::templatePlaceholder), page).size() >= 4)
        return Genre::guide;
    if (matches(Id::letterSalutation, page) && matches(Id::letterClosing, page))
        return Genre::letter;
    return Genre::none;
}

bool isSentence(const QString &line)
{
    if (containsHan(line))
        return TextUtil::graphemeCount(line) >= 12
               && QStringView(u"。！？；").contains(line.back());
    return line.split(u' ', Qt::SkipEmptyParts).size() >= 8 && isProse(line);
}

bool readsAsInstructions(const QString &page)
{
    int sentences = 0;
    for (const QString &line : pageLines(page))
        sentences += isSentence(line) ? 1 : 0;
    if (sentences < 3)
        return false;
    QSet<QString> phrases;
    for (const Id id : {Id::instructionLatin, Id::instructionChinese}) {
        for (const QStringList &match : Rx::allMatches(ContentPatterns::get(id), page))
            phrases.insert(match.value(0).toLower().simplified());
    }
    return phrases.size() >= 2;
}

QString withoutTrailingNote(const QString &title)
{
    const qsizetype at = Rx::indexIn(ContentPatterns::get(Id::trailingNote), title);
    return at > 0 ? title.left(at).trimmed() : title;
}

bool isProse(const QString &text)
{
    int words = 0;
    int lower = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        QString letters;
        for (QChar c : word) {
            if (c.isLetter())
                letters += c;
        }
        if (letters.isEmpty() || containsHan(letters))
            continue;
        ++words;
        if (letters.size() >= 2 && letters == letters.toLower())
            ++lower;
    }
    return lower >= 2 && lower * 2 >= words;
}

} // namespace DocumentStructure
