#pragma once

#include <QString>

// Where a long name or sentence may break onto the next line. The platform's line breaker
// finds no place inside "2024-03_Acme_Invoice_¥128.pdf" and then breaks anywhere, even
// between "¥12" and "8"; in Chinese it breaks between any two characters, even inside
// "「重试」". These hints let it break after a name's separators instead, and never inside
// a number, a number with its currency, or a quoted control name.
namespace Kit::LineBreaks {

// A zero-width space after each separator of a name ("_", "-", ".", "/", "+", ",", ";",
// ")", "]") that is followed by more of the name, unless the separator stands inside a
// number ("2024-03-01", "128.00"); word joiners between the characters of a run of
// digits with its currency sign or unit, and inside a short 「…」 (a control's name).
QString withHints(const QString &text);

// `text` without the hints withHints adds (for copying, accessible names, comparisons).
QString withoutHints(const QString &text);

} // namespace Kit::LineBreaks
