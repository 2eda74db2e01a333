#pragma once

#include <QString>
#include <QStringList>

#include "LocalBrain.h"

class BrowserState;
class ContentView;
class QWidget;

// The fixture folder the pictures show: a PDF with a text layer, an image, a text file,
// a Chinese name, a long name, a name that looks like markup, and names with "&".
namespace Shots::Fixture {

// Creates the files in `folder` (which must exist); returns the names created, or an
// empty list when a file could not be written.
QStringList create(const QString &folder);

// Texts the states show from data rather than from the interface: the temporary home's
// folders, folders and workspaces the states create, what the fixture's files say, the
// applications, companies and names of the made-up examples.
QStringList shownData(const QString &root);

// The favourites a window starts with in the tool's temporary home, which has no desktop,
// documents or downloads folder: the home folder.
QStringList favorites();

// Fills `window` edge to edge with a window's content over `state`, and returns it.
ContentView *fillWithContent(BrowserState &state, QWidget *window);

// Sample words of a picture (not interface texts), in the interface language now shown.
QString sample(const char *zh, const char *en);

// The local model's download as it fails when its server refuses the connection: the
// message made the way the download makes it, from the system's error, in the interface
// language now shown.
LocalBrain::Status refusedDownload();

// What the content index says when SQLite fails with `resultCode` and its own `text`, as
// the index tells it.
QString indexFailure(int resultCode, const QString &text);

} // namespace Shots::Fixture
