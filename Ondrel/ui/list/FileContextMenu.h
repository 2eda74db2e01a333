#pragma once

#include "FileItem.h"

#include <functional>

class BrowserState;
class QMenu;
class QWidget;

// The right-click menus of files: the list's row menu and the icon grid's cell menu. Both
// are built by one builder from one table of entries (object name, title, which items
// show it); each menu is an order of those entries, and its view says what each does.
namespace FileContextMenu {

enum class Command {
    Open, QuickLook, OpenWith, Terminal, Favorite, Pin, Copy, Cut, Duplicate, CopyPath,
    Rename, Compress, Extract, DownloadName, SuggestName, Tags, Reveal, Trash,
};

enum class Kind {
    Row,  // the list's row menu
    Cell, // the icon grid's cell menu
};

// What a view does with the menu: `run` carries out a chosen entry; `fill` is called once
// for each submenu entry (Open With, Tags) with the empty submenu to fill.
struct Handlers
{
    std::function<void(Command)> run;
    std::function<void(Command, QMenu *)> fill;
};

// Fills `menu` with the applications able to open the file at `path`, as the cell menu's
// Open With does: choosing one opens the file with it.
void fillOpenWith(BrowserState &state, const QString &path, QMenu *menu);

// The archive extensions (the last one, lower case) that offer extraction.
bool isArchive(const QString &path);

// Whether "Extract" is offered for `item`: a regular file with an archive's extension.
// A pipe or device under such a name is never opened for it.
bool offersExtract(const FileItem &item);

// The menu of `kind` for `item`: the entries of that menu the item shows, in its order.
// The caller owns the menu; entries have object names for tests.
QMenu *build(Kind kind, const FileItem &item, const Handlers &handlers, QWidget *parent);

// The grid's cell menu for `item` in the window's active pane, as it is now (pins,
// applications, tags read at this call). Entries that act on "the selection" first make
// the clicked item the selection unless it is selected already; they then take every
// selected item in listing order. Every entry calls an operation of the window model,
// which reports in the status line.
QMenu *build(BrowserState &state, const FileItem &item, QWidget *parent);

} // namespace FileContextMenu
