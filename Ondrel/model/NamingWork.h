#pragma once

#include <QString>

class QThreadPool;

// Naming work (proposals, detections, filing and renames) runs on this pool, away from the
// pools of listings and copies.
QThreadPool &namingPool();

#include "FileItem.h"

// The paths of the items naming looks at (see FileFilter::excludedFromNaming).
QStringList namingCandidates(const QList<FileItem> &items);
