/*
 * Builds and refreshes the grid of action tiles for one file item and routes each tile's click to
 * an operation on the browser state. setItem sorts the item into folder, archive or plain file and
 * checks whether it lies in a trash. Only a change in either rebuilds the tiles through build,
 * which asks tile for each entry and lets it drop rename and compress for trashed items. Each tile
 * keeps its untranslated label key as a property so retranslate can relabel it. The trash labels
 * are refreshed on every setItem because their key comes from the path.
 */
#include "ActionGrid.h"

#include "ActionButton.h"
#include "ActionPaneModel.h"
#include "BrowserState.h"
#include "FileActions.h"
#include "Trash.h"
#include "Localization.h"
#include "list/FileContextMenu.h"
#include "preview/QuickLook.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// Tints by index: blue, orange, red, and the text colour.
enum TintIndex { blue, orange, red, primary };

// Maps a TintIndex to a button tint; primary and any other index give none, which ActionButton
// draws in the palette's text colour.
std::optional<Kit::Tint> tintOf(int index)
{
    switch (index) {
    case blue: return Kit::Tint::accent;
    case orange: return Kit::Tint::orange;
    case red: return Kit::Tint::red;
    default: return std::nullopt;
    }
}

// The untranslated label of each tile, kept on the tile for re-translation.
constexpr const char *labelKey = "labelKey";

} // namespace

ActionGrid::ActionGrid(ActionPaneModel &model, QWidget *parent)
    : QWidget(parent),
      m_model(model),
      m_grid(new QGridLayout),
      m_folderTrash(new ActionButton(QStringLiteral("trash"), {}, Kit::Tint::red, false, this))
{
    setObjectName(QStringLiteral("actionGrid"));
    m_folderTrash->setObjectName(QStringLiteral("folderTrash"));
    // The folder trash tile is made once and lives as long as the grid; build only shows or hides
    // it, and setItem relabels it.
    m_folderTrash->setProperty(labelKey, QByteArrayLiteral("移到废纸篓"));
    m_folderTrash->hide();
    connect(m_folderTrash, &ActionButton::clicked, this, &ActionGrid::trash);

    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(ActionPaneModel::columnSpacing);
    m_grid->setVerticalSpacing(ActionPaneModel::columnSpacing);
    // Two columns of equal stretch, each at least columnMinWidth wide, so the tiles placed by
    // build share the width evenly.
    for (int column = 0; column < 2; ++column) {
        m_grid->setColumnStretch(column, 1);
        m_grid->setColumnMinimumWidth(column, ActionPaneModel::columnMinWidth);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addLayout(m_grid);
    layout->addWidget(m_folderTrash);
    Kit::retranslate(this, [this] { retranslate(); });
}

void ActionGrid::setItem(const FileItem &item)
{
    m_item = item;
    // A directory is always a folder, even if it could be extracted; any other item is an archive
    // when the context menu would offer to extract it, and a file otherwise.
    const Shape shape = item.isDir                             ? Shape::folder
                        : FileContextMenu::offersExtract(item) ? Shape::archive
                                                               : Shape::file;
    const bool inTrash = Trash::isInsideTrash(item.path);
    // m_inTrash is set before build because tile reads it to leave out rename and compress;
    // m_shape starts as none, which setItem never picks, so the first call always builds.
    if (shape != m_shape || inTrash != m_inTrash) {
        m_inTrash = inTrash;
        build(shape);
    }
    // An item in a trash already can only be deleted for good, and the tile says so.
    const QByteArray trashKey = FileActions::trashCommandKey({item.path});
    const auto relabel = [&trashKey](ActionButton *button) {
        button->setProperty(labelKey, trashKey);
        button->setLabel(L(trashKey.constData()));
    };
    relabel(m_folderTrash);
    for (ActionButton *button : std::as_const(m_tiles)) {
        if (button->objectName() == u"tileTrash")
            relabel(button);
    }
}

ActionButton *ActionGrid::tile(const QString &name, const QString &symbol, const char *label, int tint,
                               void (ActionGrid::*action)())
{
    // A trashed item's record names it: it is neither renamed nor compressed there.
    if (m_inTrash && (name == u"tileRename" || name == u"tileCompress"))
        return nullptr;
    // The label is translated now, and the raw key is kept under labelKey so retranslate can look
    // it up again.
    auto *button = new ActionButton(symbol, L(label), tintOf(tint), false, this);
    button->setObjectName(name);
    button->setProperty(labelKey, QByteArray(label));
    connect(button, &ActionButton::clicked, this, action);
    return button;
}

void ActionGrid::build(Shape shape)
{
    m_shape = shape;
    // Old tiles leave the layout and are hidden at once, but they are deleted only later, from the
    // event loop.
    for (ActionButton *old : std::as_const(m_tiles)) {
        m_grid->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_tiles.clear();
    // The folder list has no trash tile; a folder's trash is the wide m_folderTrash tile below the
    // grid.
    if (shape == Shape::folder) {
        m_tiles = {
            tile(QStringLiteral("tileOpen"), QStringLiteral("folder"), "打开", blue, &ActionGrid::open),
            tile(QStringLiteral("tileTerminal"), QStringLiteral("terminal"), "在终端打开", primary,
                 &ActionGrid::openInTerminal),
            tile(QStringLiteral("tileRename"), QStringLiteral("pencil"), "重命名", blue, &ActionGrid::rename),
            tile(QStringLiteral("tileCompress"), QStringLiteral("archivebox"), "压缩", orange, &ActionGrid::compress),
            tile(QStringLiteral("tileCopy"), QStringLiteral("doc.on.doc"), "拷贝", blue, &ActionGrid::copy),
            tile(QStringLiteral("tileReveal"), QStringLiteral("arrow.up.forward.app"), "在文件管理器中显示", primary,
                 &ActionGrid::reveal),
        };
    } else {
        m_tiles = {
            tile(QStringLiteral("tileOpen"), QStringLiteral("arrow.up.right.square"), "打开", blue, &ActionGrid::open),
            tile(QStringLiteral("tileQuickLook"), QStringLiteral("eye"), "快速查看", blue, &ActionGrid::quickLook),
            tile(QStringLiteral("tileRename"), QStringLiteral("pencil"), "重命名", blue, &ActionGrid::rename),
            tile(QStringLiteral("tileCopy"), QStringLiteral("doc.on.doc"), "拷贝", blue, &ActionGrid::copy),
            tile(QStringLiteral("tileCompress"), QStringLiteral("archivebox"), "压缩", orange, &ActionGrid::compress),
        };
        // An archive gets the extract tile right after compress, before reveal and trash.
        if (shape == Shape::archive) {
            m_tiles << tile(QStringLiteral("tileExtract"), QStringLiteral("archivebox.fill"), "解压", orange,
                            &ActionGrid::extract);
        }
        m_tiles << tile(QStringLiteral("tileReveal"), QStringLiteral("arrow.up.forward.app"), "在文件管理器中显示",
                        primary, &ActionGrid::reveal)
                << tile(QStringLiteral("tileTrash"), QStringLiteral("trash"), "移到废纸篓", red, &ActionGrid::trash);
    }
    // Drops the nulls that tile returns for a trashed item, so the remaining tiles close up with
    // no gaps: a trashed file keeps open, quick look, copy, reveal and trash, and trash at index 4
    // lands at row 2, column 0.
    m_tiles.removeAll(nullptr);
    // Index i goes to row i / 2, column i % 2; among an archive's eight tiles, the extract tile at
    // index 5 sits at row 2, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles.at(i), i / 2, i % 2);
    m_folderTrash->setVisible(shape == Shape::folder);
    // Tab order follows the reading order of the tiles.
    for (int i = 1; i < m_tiles.size(); ++i)
        setTabOrder(m_tiles.at(i - 1), m_tiles.at(i));
}

void ActionGrid::retranslate()
{
    // Each grid tile is relabelled from its stored key; the folder trash tile is set from a fixed
    // key instead.
    for (ActionButton *button : std::as_const(m_tiles))
        button->setLabel(L(button->property(labelKey).toByteArray().constData()));
    m_folderTrash->setLabel(L("移到废纸篓"));
}

// --- Actions ---------------------------------------------------------------------------------

void ActionGrid::open()
{
    // Open, terminal, rename, reveal and extract act on the shown item alone and leave the
    // selection as it is.
    m_model.state().open(m_item);
}

void ActionGrid::openInTerminal()
{
    m_model.state().apps().openInTerminal(m_item.path);
}

void ActionGrid::rename()
{
    BrowserState &state = m_model.state();
    state.editing().startInlineRename(m_item.path);
}

void ActionGrid::compress()
{
    m_model.selectFirst(m_item.path);
    // Only the item's own path is compressed, even though the selection was changed first.
    m_model.state().files().compress({m_item.path});
}

void ActionGrid::copy()
{
    m_model.selectFirst(m_item.path);
    // Copy works on the selection, so selectFirst has to run before copySel.
    m_model.state().editing().copySel();
}

void ActionGrid::reveal()
{
    m_model.state().reveal({m_item.path});
}

void ActionGrid::quickLook()
{
    m_model.selectFirst(m_item.path);
    QuickLook::toggle({m_item.path});
}

void ActionGrid::extract()
{
    m_model.state().files().extract(m_item.path);
}

void ActionGrid::trash()
{
    m_model.selectFirst(m_item.path);
    // Unlike compress, trash takes the model's selected URLs, so it can act on more items than the
    // one shown.
    m_model.state().files().trash(m_model.selectedURLs());
}
