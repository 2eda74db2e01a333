#pragma once

#include <QKeyEvent>

// The keys the list and the icon grid share, as Linux file managers have them.
namespace FileKeys {

inline Qt::KeyboardModifiers plainModifiers(const QKeyEvent *event)
{
    return event->modifiers() & ~Qt::KeypadModifier;
}

// Return and keypad Enter open the selection, as a double click does.
inline bool isOpenKey(const QKeyEvent *event)
{
    return plainModifiers(event) == Qt::NoModifier
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// F2 renames.
inline bool isRenameKey(const QKeyEvent *event)
{
    return plainModifiers(event) == Qt::NoModifier && event->key() == Qt::Key_F2;
}

// Space shows or hides the preview of the selection.
inline bool isPreviewKey(const QKeyEvent *event)
{
    return event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Space;
}

// The keys a view takes before the window's shortcuts while it has focus and is not
// editing a name: select all, open, rename and preview.
inline bool isViewKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::SelectAll) || isOpenKey(event) || isRenameKey(event) || isPreviewKey(event);
}

} // namespace FileKeys
