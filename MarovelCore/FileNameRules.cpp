/*
 * Judges names given to files and folders. systemProblem checks what Linux itself refuses, and
 * judged trims the name and adds the colon rule; check and checkProposal both build on judged. A
 * typed name first has its breaks made spaces, while a proposal is also refused for disguising
 * characters or a new leading dot. disguises decides by Unicode category and a table of
 * default-ignorable ranges, and shownEscaped uses the same test to spell such characters out in
 * messages.
 */
#include "FileNameRules.h"

#include "Localization.h"
#include "SystemError.h"

#include <algorithm>
#include <iterator>

namespace FileNameRules {

namespace {

// Unicode's Default_Ignorable_Code_Point: what a renderer draws as nothing. Beside the
// format characters it holds fillers and variation selectors that are letters or marks.
constexpr struct
{
    char32_t first;
    char32_t last;
} ignorable[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};

constexpr char32_t blankBraille = 0x2800; // a pattern of no dots: drawn as a blank

bool disguises(char32_t c)
{
    // Category catches format characters such as U+202E; the table adds those of other categories,
    // such as the variation selector U+FE0F, a nonspacing mark.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return c == blankBraille
           || std::any_of(std::begin(ignorable), std::end(ignorable),
                          [c](const auto &range) { return c >= range.first && c <= range.last; });
}

bool breaksLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The UTF-16 escape of one code unit: "\u202E".
QString escaped(QChar unit)
{
    return QStringLiteral("\\u") + QString::number(unit.unicode(), 16).toUpper().rightJustified(4, u'0');
}

} // namespace

Problem systemProblem(const QString &name)
{
    if (name.isEmpty())
        return Problem::Empty;
    if (name == u"." || name == u"..")
        return Problem::DotName;
    if (name.contains(u'/'))
        return Problem::Slash;
    if (name.contains(QChar(0)))
        return Problem::Nul;
    // Tested before the length, because a lone surrogate has no UTF-8 form to measure.
    if (hasBrokenText(name))
        return Problem::BrokenText;
    // Counted in bytes: 85 CJK characters take 255 bytes and pass, 86 take 258 and are TooLong.
    if (name.toUtf8().size() > maxBytes)
        return Problem::TooLong;
    return Problem::None;
}

namespace {

// The rule every given name meets, the name trimmed first.
Verdict judged(const QString &name)
{
    // " a.txt\n" is judged as "a.txt", and the verdict carries that trimmed name.
    Verdict verdict{name.trimmed()};
    verdict.problem = systemProblem(verdict.name);
    // Tested only after the system check passes, so a name holding both ":" and "/" reports Slash.
    if (verdict.ok() && verdict.name.contains(u':'))
        verdict.problem = Problem::Colon;
    return verdict;
}

} // namespace

Verdict check(const QString &name)
{
    // Breaks become spaces before trimming: "a\nb" is judged as "a b", and a break at either end
    // disappears.
    return judged(onOneLine(name));
}

Verdict checkProposal(const QString &name, const QString &currentName)
{
    Verdict verdict = judged(name); // a line break in a proposal disguises it: refused below
    if (!verdict.ok())
        return verdict;
    // A break inside a proposal is a control or separator character, so it is refused here as
    // Disguised. Renaming "notes" to ".notes" is Hides, while ".bashrc" to ".profile" passes.
    if (hasDisguisingCharacter(verdict.name))
        verdict.problem = Problem::Disguised;
    else if (verdict.name.startsWith(u'.') && !currentName.startsWith(u'.'))
        verdict.problem = Problem::Hides;
    return verdict;
}

QString onOneLine(const QString &typed)
{
    QString line;
    line.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c == u'\r' && i + 1 < typed.size() && typed.at(i + 1) == u'\n')
            continue; // one break of a text copied from Windows: one space
        line += breaksLine(c) ? QChar(u' ') : c;
    }
    return line;
}

bool hasDisguisingCharacter(const QString &text)
{
    // Decoded to code points, so a character beyond the BMP is tested as one value rather than as
    // two surrogates.
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return disguises(c); });
}

bool hasBrokenText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair and both are skipped; any other
        // surrogate is broken.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString shownEscaped(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            const QChar low = text.at(++i);
            const bool hidden = disguises(QChar::surrogateToUcs4(c, low));
            shown += hidden ? escaped(c) + escaped(low) : QString(c) + low;
        } else if (c.isSurrogate() || disguises(c.unicode())) {
            shown += escaped(c);
        } else {
            shown += c;
        }
    }
    return shown;
}

QString problemText(const Verdict &verdict)
{
    switch (verdict.problem) {
    case Problem::None:
        return {};
    case Problem::TooLong:
        return SystemError::reasonOf(SystemError::Cause::NameTooLong);
    case Problem::Disguised:
        return L("目标名称含有控制字符、文字方向控制字符或不可见字符：%@", shownEscaped(verdict.name));
    case Problem::Empty:
    case Problem::DotName:
    case Problem::Slash:
    case Problem::Colon:
    case Problem::Nul:
    case Problem::BrokenText:
    case Problem::Hides:
        break;
    }
    // Every other problem shares this one sentence.
    return L("名字不合法（不能含 / 或 :）");
}

} // namespace FileNameRules
