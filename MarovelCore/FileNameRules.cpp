#include "FileNameRules.h"

#include "Localization.h"
#include "SystemError.h"

#include <algorithm>

namespace FileNameRules {

namespace {

bool disguises(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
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
    if (hasBrokenText(name))
        return Problem::BrokenText;
    if (name.toUtf8().size() > maxBytes)
        return Problem::TooLong;
    return Problem::None;
}

Verdict check(const QString &name)
{
    Verdict verdict{name.trimmed()};
    verdict.problem = systemProblem(verdict.name);
    if (verdict.ok() && verdict.name.contains(u':'))
        verdict.problem = Problem::Colon;
    return verdict;
}

Verdict checkProposal(const QString &name, const QString &currentName)
{
    Verdict verdict = check(name);
    if (!verdict.ok())
        return verdict;
    if (hasDisguisingCharacter(verdict.name))
        verdict.problem = Problem::Disguised;
    else if (verdict.name.startsWith(u'.') && !currentName.startsWith(u'.'))
        verdict.problem = Problem::Hides;
    return verdict;
}

bool hasDisguisingCharacter(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return disguises(c); });
}

bool hasBrokenText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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
    return L("名字不合法（不能含 / 或 :）");
}

} // namespace FileNameRules
