/*
 * A read-only QTextEdit used as a wrapping label. setText shows the text with line-break hints
 * added by LineBreaks, and copying strips them again. Its height follows its width through
 * heightForWidth, which lays out a copy of the document at that width and, with a line limit,
 * stops at the last allowed line. With a limit, the full text is offered as a tooltip. resizeEvent
 * asks the layout for new space only when that height changes, and wheel events are ignored, so Qt
 * passes them on to the parent.
 */
#include "WrappingText.h"

#include "LineBreaks.h"
#include "Widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Kit {

WrappingText::WrappingText(QWidget *parent) : QTextEdit(parent)
{
    setUpTextView(this);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The style sheet clears the background the edit would otherwise paint.
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Ignored width with height-for-width makes layouts give it their width and ask its height for
    // that width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSelectable(false);
}

void WrappingText::setText(const QString &text)
{
    // Equal text returns early only once the document holds something.
    if (text == m_text && !document()->isEmpty())
        return;
    // Its accessible name is the text, unless it was named otherwise.
    if (accessibleName().isEmpty() || accessibleName() == m_text)
        setAccessibleName(text);
    m_text = text;
    setPlainText(LineBreaks::withHints(text));
    // Offered whenever a limit is set, cut or not.
    setToolTip(m_maximumLines > 0 ? text : QString());
    updateGeometry();
}

void WrappingText::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void WrappingText::setMaximumLines(int lines)
{
    // Negative limits count as 0, meaning no limit.
    m_maximumLines = std::max(0, lines);
    setToolTip(m_maximumLines > 0 ? m_text : QString());
    updateGeometry();
}

int WrappingText::heightForWidth(int width) const
{
    // No width to lay out in: one line's height.
    if (width <= 0)
        return fontMetrics().height();
    // A clone is laid out, so measuring in this const method leaves the shown document's layout
    // alone.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    // The clone is given the widget's current font so it measures with the font shown.
    copy->setDefaultFont(font());
    copy->setTextWidth(width);
    qreal height = copy->size().height();
    if (m_maximumLines > 0) {
        // The bottom of the last line allowed, as the document lays the lines out.
        int lines = 0;
        // Counts lines across blocks. With a limit of 2 and blocks of 3 lines and 1 line, height
        // ends at the bottom of the first block's second line.
        for (QTextBlock block = copy->begin(); block.isValid() && lines < m_maximumLines; block = block.next()) {
            const QTextLayout *layout = block.layout();
            const QRectF blockRect = copy->documentLayout()->blockBoundingRect(block);
            for (int i = 0; i < layout->lineCount() && lines < m_maximumLines; ++i, ++lines) {
                const QTextLine line = layout->lineAt(i);
                height = blockRect.top() + line.y() + line.height();
            }
        }
    }
    // Rounded up and never under one line.
    return std::max(int(std::ceil(height)), fontMetrics().height());
}

QSize WrappingText::sizeHint() const
{
    // Before the first layout, the width may still be tiny; at least 60 is assumed.
    const int width = std::max(this->width(), 60);
    return {width, heightForWidth(width)};
}

QSize WrappingText::minimumSizeHint() const
{
    // Zero width lets layouts shrink it fully.
    return {0, fontMetrics().height()};
}

void WrappingText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    const int height = heightForWidth(width());
    // Updating geometry only on a real change avoids a resize and relayout loop.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

void WrappingText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Keeps the shown document in step with the font heightForWidth measures with.
        document()->setDefaultFont(font());
        updateGeometry();
    }
}

QMimeData *WrappingText::createMimeDataFromSelection() const
{
    // The copy holds the text as it is, without the hints where lines may break.
    auto *data = new QMimeData;
    data->setText(LineBreaks::withoutHints(textCursor().selectedText()));
    return data;
}

void WrappingText::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

} // namespace Kit
