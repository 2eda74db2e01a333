#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and writing whole files of the data folder, with errors as FileSystemError.
namespace DataFiles {

// Reads the whole file into `bytes`; returns 0, or the errno of the open or read that
// failed (ENOENT when there is no such file, ELOOP for a link that `links` refuses).
int readWhole(const QString &path, QByteArray &bytes,
              RegularFile::Links links = RegularFile::Links::follow);
// The file's bytes; nothing when it does not exist. Throws FileSystemError otherwise.
std::optional<QByteArray> readIfExists(const QString &path,
                                       RegularFile::Links links = RegularFile::Links::follow);
// Replaces the file atomically; throws FileSystemError.
void writeAtomically(const QString &path, const QByteArray &bytes);

} // namespace DataFiles
