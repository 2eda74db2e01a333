/*
 * A read-only, selectable text view whose height follows its content. The constructor connects the
 * document layout's size change to fitHeight and fits once, so each re-layout (new text, new
 * width, new font) resizes the widget to the wrapped text. The size hints report the current
 * height, which leaves the fixed height as the only vertical constraint.
 */
#include "SelectableText.h"

#include "Widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>

namespace Kit {

SelectableText::SelectableText(QWidget *parent) : QTextEdit(parent)
{
    setUpTextView(this);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &SelectableText::fitHeight);
    fitHeight();
}

void SelectableText::setText(const QString &text)
{
    // Identical text is skipped, since setPlainText would clear the selection and lay the document
    // out again.
    if (text != toPlainText())
        setPlainText(text);
}

void SelectableText::setTextAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

QSize SelectableText::sizeHint() const
{
    // The width hint is 12 average characters, and the minimum is 4. Height is whatever fitHeight
    // last set.
    return {fontMetrics().averageCharWidth() * 12, height()};
}

QSize SelectableText::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 4, height()};
}

void SelectableText::fitHeight()
{
    const QMargins margins = contentsMargins();
    // The document height is rounded up and is at least 1; for example, 33.2 becomes 34.
    const int lines = std::max(1, int(std::ceil(document()->size().height())));
    // The height is never less than one font line, plus the top and bottom margins; for example,
    // max(34, 17) + 3 + 3 = 40.
    const int wanted = std::max(lines, fontMetrics().height()) + margins.top() + margins.bottom();
    // This also re-applies when only the minimum differs, because setFixedHeight sets both the
    // minimum and the maximum.
    if (wanted != height() || minimumHeight() != wanted)
        setFixedHeight(wanted);
}

} // namespace Kit
