#include "WrappedText.h"

#include "kit/LineBreaks.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace WrappedText {

int Lines::width(const QFont &font) const
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

namespace {

constexpr QChar wordJoiner(0x2060);

// `text` with a word joiner after each "/" inside a path, so that a path is not broken
// where a line breaker would otherwise allow it (after a separator).
QString pathsJoined(const QString &text)
{
    QString joined;
    joined.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        joined += text[i];
        if (text[i] == u'/' && i > 0 && i + 1 < text.size() && !text[i - 1].isSpace() && !text[i + 1].isSpace())
            joined += wordJoiner;
    }
    return joined;
}

// The text's lines at `width` with `mode`; empty when a line would be wider than `width`
// (a word that the mode may not break is longer than the line).
std::optional<QStringList> breakLines(const QString &text, const QFont &font, int width, QTextOption::WrapMode mode,
                                      int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            lines << text.mid(line.textStart()); // the rest, elided by the caller
            break;
        }
        if (mode != QTextOption::WrapAtWordBoundaryOrAnywhere && line.naturalTextWidth() > width + 0.5) {
            layout.endLayout();
            return std::nullopt;
        }
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

} // namespace

Lines layout(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    Lines result;
    result.lineHeight = metrics.lineSpacing();
    if (text.isEmpty())
        return result;
    width = std::max(width, 1);

    // A path stays whole on its own line where it fits one; else it breaks after a "/";
    // only a word longer than a line breaks anywhere.
    // Names break after their separators, never inside a number or a quoted control name.
    const QString hinted = Kit::LineBreaks::withHints(text);
    std::optional<QStringList> lines =
        breakLines(Kit::LineBreaks::withHints(pathsJoined(text)), font, width, QTextOption::WordWrap, maxLines);
    if (!lines)
        lines = breakLines(hinted, font, width, QTextOption::WordWrap, maxLines);
    if (!lines)
        lines = breakLines(hinted, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere, maxLines);
    for (QString &line : *lines)
        line = Kit::LineBreaks::withoutHints(line);
    result.lines = *lines;
    if (maxLines > 0 && result.lines.size() == maxLines) {
        // The last line allowed takes the rest of the text, elided when it is longer.
        QString &last = result.lines.last();
        const QString shown = metrics.elidedText(last, Qt::ElideRight, width);
        result.cut = shown != last;
        last = shown;
    }
    return result;
}

void draw(QPainter &painter, const QRect &rect, const Lines &lines, const QFont &font, Qt::Alignment horizontal)
{
    painter.save();
    painter.setFont(font);
    int top = rect.top();
    for (const QString &line : lines.lines) {
        const QRect row(rect.left(), top, rect.width(), lines.lineHeight);
        painter.drawText(row, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), line);
        top += lines.lineHeight;
    }
    painter.restore();
}

} // namespace WrappedText
