#pragma once

#include <QString>

// The extension of a file name: the text after its last dot, case kept. A dot that
// starts the name (".bashrc") or ends it ("notes.") starts no extension, so such a name
// is all base; "x.tar.gz" has the extension "gz" and the base "x.tar".
namespace FileNames {

struct Split
{
    QString base;
    QString extension;
};

Split splitExtension(const QString &name);
QString extension(const QString &name);
QString withoutExtension(const QString &name);

} // namespace FileNames
