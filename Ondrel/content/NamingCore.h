#pragma once

#include <QString>

// The naming decision's own helpers that the scenario detector shares.
namespace Core {

// True when the text looks like a failed decoding: more than 2 % of its user-perceived
// characters are U+FFFD REPLACEMENT CHARACTER. An empty text is not garbled.
bool garbled(const QString &text);

// The file's own date as "yyyy-MM-dd" in local time: the earlier of its creation (birth)
// and modification times. A copy's birth time is the day it arrived, while copies that
// keep times (cp -p, archives, sync) keep the older modification time. Empty when the
// file cannot be read.
QString fileDate(const QString &path);

// When a photo or a screenshot was taken, as "yyyy-MM-dd": its Exif original time, or the
// "Creation Time" text of a PNG. Empty for other files and images without one.
QString captureDate(const QString &path);

// The date a document carries when its content states none: the date its name carries;
// else, for an image, its capture date; else fileDate().
QString documentDate(const QString &path);

} // namespace Core
