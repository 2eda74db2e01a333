#pragma once

#include <QString>

// The one rule for a name given to a file or folder: typed by a person (a rename, the name
// of a new folder) or proposed by a rule or a model. Names already on disk are not judged
// here: a file may keep any name Linux let it have.
namespace FileNameRules {

enum class Problem {
    None,
    Empty,      // nothing left after trimming
    DotName,    // "." or "..": the folder itself or its parent
    Slash,      // would reach into another folder
    Colon,      // refused as well: volumes shared with other systems cannot hold it
    Nul,        // would cut the name short at the system call
    BrokenText, // half of a surrogate pair: no UTF-8 spelling, the disk would get another name
    TooLong,    // over 255 bytes in UTF-8, what Linux file systems hold
    Disguised,  // a proposal's control, direction or invisible character
    Hides,      // a proposal that would hide a file that is not hidden
};

struct Verdict
{
    QString name; // the name trimmed of white space and line breaks at both ends
    Problem problem = Problem::None;

    bool ok() const { return problem == Problem::None; }
};

inline constexpr int maxBytes = 255;

// What Linux itself refuses in one name, the name taken as it is: empty, "." or "..", a "/"
// or NUL, broken text, more than 255 bytes. A colon is allowed: this is the check for names
// the program makes or puts back, not for names it is given.
Problem systemProblem(const QString &name);

// A name a person gives: its line breaks made spaces (onOneLine), trimmed, then refused
// when empty, "." or "..", or holding "/", ":" or NUL, broken text, or longer than 255 bytes.
Verdict check(const QString &name);

// A name a rule or a model proposes for the file now called `currentName`: as `check`, but
// a line break is not made a space, and also refused with a control, direction or
// invisible character (hasDisguisingCharacter), or with a leading dot unless the file is
// hidden already.
Verdict checkProposal(const QString &name, const QString &currentName);

// What was typed or pasted into a one-line name field, each line break (CR, LF, CR LF,
// U+2028, U+2029) made a space: the field draws a break as a space, so the name given is
// the name shown.
QString onOneLine(const QString &typed);

// Whether `text` holds a control character, a line or paragraph separator, a format
// character or any other character Unicode makes default-ignorable, or the blank braille
// pattern: the bidirectional overrides, isolates and marks, which can make "gpj.exe"
// read as "exe.jpg", and the invisible ones (zero-width spaces and joiners, the soft
// hyphen, the byte order mark, tags, fillers, variation selectors), which make two names
// that look alike differ or a name look blank.
bool hasDisguisingCharacter(const QString &text);
// Whether `text` holds half of a surrogate pair.
bool hasBrokenText(const QString &text);
// `text` with each disguising character and each broken half written as "\u202E", so a
// message shows what is there.
QString shownEscaped(const QString &text);

// Why the name was refused, in the interface language.
QString problemText(const Verdict &verdict);

} // namespace FileNameRules
