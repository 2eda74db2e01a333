/*
 * Splits a file name at its last dot into base and extension; the other two functions each return
 * one half of that split.
 */
#include "FileNames.h"

namespace FileNames {

Split splitExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // No dot (-1), a leading dot (0) or a trailing dot leaves the whole name as the base.
    if (dot <= 0 || dot == name.size() - 1)
        return {name, QString()};
    return {name.left(dot), name.mid(dot + 1)};
}

QString extension(const QString &name)
{
    return splitExtension(name).extension;
}

QString withoutExtension(const QString &name)
{
    return splitExtension(name).base;
}

} // namespace FileNames
