#pragma once

#include <QMimeType>
#include <QString>

// A file's MIME type from its name and first bytes, as QMimeDatabase::mimeTypeForFile
// finds it, but with the bytes read before asking the database. The database serialises
// every lookup of the process behind one lock and holds it while it reads the file, so a
// read on a slow disk, done on a worker, would hold up the GUI thread's lookups by name
// (the icons it paints) for as long.
namespace FileTypeSniff {

// `MatchDefault`: by name and content; `contentOnly`: by content alone, as MatchContent.
QMimeType ofFile(const QString &path, bool contentOnly = false);

} // namespace FileTypeSniff
