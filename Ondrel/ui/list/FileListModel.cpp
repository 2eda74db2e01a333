/*
 * A flat table over the active pane's displayed items, shared by the list and the icon grid.
 * Custom roles give raw fields in any column, and the columns give name, suggestion, size, kind
 * and date text. refresh compares the new listing with the rows held. The same paths in the same
 * order update in place with one dataChanged per run of changed rows; anything else resets the
 * model. rowOf is a lazily built path index. setData sends name edits to the inline rename and
 * suggestion edits to naming. Drags carry file URLs.
 */
#include "FileListModel.h"

#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "FileLister.h"
#include "FileNameRules.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Style.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace {

// Whether two items with the same path look the same in any view.
bool sameShownFields(const FileItem &a, const FileItem &b)
{
    // Fields not compared here are still copied into the rows by refresh, but a change to them
    // alone emits no dataChanged.
    return a.name == b.name && a.isDir == b.isDir && a.size == b.size && a.kind == b.kind
        && a.created == b.created && a.tags == b.tags && a.isHidden == b.isHidden
        && a.isOnline == b.isOnline && a.isAlias == b.isAlias && a.isBrokenLink == b.isBrokenLink
        && a.isSpecial == b.isSpecial
        && a.suggestion == b.suggestion;
}

// A suggestion that is present but empty counts as none, and its cell shows a dash.
bool hasSuggestion(const FileItem &item)
{
    return item.suggestion.has_value() && !item.suggestion->isEmpty();
}

} // namespace

FileListModel::FileListModel(BrowserState &state, QObject *parent)
    : QAbstractTableModel(parent), m_state(state)
{
    connect(&m_state, &BrowserState::tagFilterChanged, this, &FileListModel::refreshNow);
    // A type read from a file's content later than its cell was painted.
    connect(&m_state.icons(), &FileIcons::iconChanged, this, [this](const QString &path) {
        // Only the name cell's icon is repainted, and only when the path has a row.
        if (const int row = rowOf(path); row >= 0)
            emit dataChanged(index(row, NameColumn), index(row, NameColumn), {Qt::DecorationRole});
    });
    // Kinds and dates are told in the interface language: a switch repaints them.
    connect(&Loc::shared(), &Loc::revisionChanged, this, [this] {
        // Repaints the cells from SizeColumn to DateColumn in every row.
        if (rowCount() > 0)
            emit dataChanged(index(0, SizeColumn), index(rowCount() - 1, DateColumn), {Qt::DisplayRole});
    });
}

void FileListModel::setPane(PaneState *pane)
{
    // A repeat call for the same pane returns only once a link exists. The first call, even with a
    // null pane, always refreshes.
    if (m_pane == pane && m_paneLink)
        return;
    // Every connection to the old pane uses m_paneLink as its context, so deleting it cuts them
    // all at once.
    delete m_paneLink;
    m_paneLink = new QObject(this);
    m_pane = pane;
    if (pane) {
        connect(pane, &PaneState::itemsChanged, m_paneLink, [this] { scheduleRefresh(); });
        // A typed filter shows at once; writes to the items come in bursts and coalesce.
        connect(pane, &PaneState::filterTextChanged, m_paneLink, [this] { refreshNow(); });
        connect(pane, &QObject::destroyed, m_paneLink, [this] { refreshNow(); }); // no rows left
    }
    refreshNow();
}

void FileListModel::scheduleRefresh()
{
    m_pendingRefresh.schedule();
}

void FileListModel::refreshNow()
{
    refresh();
}

void FileListModel::refresh()
{
    // Cancelling first keeps a scheduled refresh from running again after this one.
    m_pendingRefresh.cancel();
    const QList<FileItem> shown = m_pane ? m_pane->displayed() : QList<FileItem>();

    // Only identical paths in identical order count. A rename or a resort, even of one row, takes
    // the reset path.
    bool samePaths = shown.size() == m_items.size();
    for (qsizetype row = 0; samePaths && row < shown.size(); ++row)
        samePaths = shown.at(row).path == m_items.at(row).path;

    int suggestions = 0;
    for (const FileItem &item : shown)
        suggestions += hasSuggestion(item) ? 1 : 0;

    if (samePaths) {
        // Signal each run of changed rows once.
        int first = -1;
        // The loop runs one past the last row so that a run of changes reaching the end is closed.
        // With 5 rows where rows 3 and 4 changed, the extra pass at row 5 emits 3..4. If rows 1
        // and 2 changed, row 3 emits 1..2.
        for (int row = 0; row <= int(shown.size()); ++row) {
            const bool changed =
                row < shown.size() && !sameShownFields(shown.at(row), m_items.at(row));
            if (row < shown.size())
                m_items[row] = shown.at(row); // keeps the unshown fields current too
            if (changed && first < 0)
                first = row;
            if (!changed && first >= 0) {
                emit dataChanged(index(first, 0), index(row - 1, ColumnCount - 1));
                first = -1;
            }
        }
        // The paths did not change, so the rowOf index stays valid and is kept.
        m_suggestions = suggestions;
        emit updated();
        return;
    }

    beginResetModel();
    m_items = shown;
    // The path index is rebuilt on the next rowOf, because rows have moved.
    m_rowOf.clear();
    m_rowOfMade = false;
    m_suggestions = suggestions;
    endResetModel();
    emit updated();
}

int FileListModel::rowOf(const QString &path) const
{
    // Built on the first lookup after a reset. If two rows share a path, the later row wins.
    if (!m_rowOfMade) {
        m_rowOf.reserve(m_items.size());
        for (int row = 0; row < m_items.size(); ++row)
            m_rowOf.insert(m_items.at(row).path, row);
        m_rowOfMade = true;
    }
    return m_rowOf.value(path, -1);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // No row has children, so every valid parent gives 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const FileItem &item = m_items.at(index.row());
    // These roles give the raw fields whichever column is asked.
    switch (role) {
    case PathRole:
        return item.path;
    case IsDirRole:
        return item.isDir;
    case IsHiddenRole:
        return item.isHidden;
    case TagsRole:
        return item.tags;
    case CreatedRole:
        return item.created;
    default:
        break;
    }

    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return item.isOnline ? item.name + QStringLiteral("  \u2601\uFE0E") : item.name;
        if (role == Qt::EditRole || role == Qt::ToolTipRole)
            return item.name;
        if (role == Qt::DecorationRole) {
            const FileIcons::Link link = !item.isAlias       ? FileIcons::Link::none
                                         : item.isBrokenLink ? FileIcons::Link::broken
                                                             : FileIcons::Link::working;
            return m_state.icons().icon(item.path, item.isDir, link);
        }
        break;
    case SuggestionColumn:
        if (role == Qt::DisplayRole)
            return hasSuggestion(item) ? *item.suggestion : QStringLiteral("\u2014");
        if (role == Qt::EditRole)
            return item.suggestion.value_or(QString());
        if (role == Qt::ToolTipRole) {
            // The proposed name in full, or why the name is kept.
            if (hasSuggestion(item))
                return *item.suggestion;
            if (!item.reason.isEmpty())
                return item.reason;
        }
        if (role == Qt::ForegroundRole) {
            const QPalette palette = QGuiApplication::palette();
            return hasSuggestion(item) ? Kit::tint(Kit::Tint::accent, palette)
                                       : Kit::textColor(Kit::Level::secondary, palette);
        }
        break;
    case SizeColumn:
        if (role == Qt::DisplayRole)
            return item.isDir ? QStringLiteral("--") : sizeStr(item.size);
        break;
    case KindColumn:
        if (role == Qt::DisplayRole) // in the language shown now, whichever the listing was read in
            return FileLister::kindShown(item);
        break;
    case DateColumn:
        if (role == Qt::DisplayRole)
            return dateStr(item.created);
        break;
    default:
        break;
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles fall back to the base model.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return L("名称");
    case SuggestionColumn:
        return L("AI 建议名");
    case SizeColumn:
        return L("大小");
    case KindColumn:
        return L("类型");
    case DateColumn:
        return L("创建日期");
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    // Rows and columns outside the items get only the drop flag.
    if (!index.isValid() || index.row() >= m_items.size())
        return Qt::ItemIsDropEnabled; // empty space takes drops into the pane's folder
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                        | Qt::ItemIsDropEnabled;
    // Only the name and suggestion cells are editable; size, kind and date are not.
    if (index.column() == NameColumn || index.column() == SuggestionColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An empty value is what a view writes to clear cells after a move drag: refused, the
    // rows show the pane's files until the pane lists again.
    if (role != Qt::EditRole || !value.isValid() || !index.isValid() || index.row() >= m_items.size())
        return false;
    // Held by value, so it does not depend on m_items staying unchanged during the calls below.
    const FileItem item = m_items.at(index.row());
    const QString text = value.toString();
    if (index.column() == NameColumn) {
        // When the inline rename is already open on this item, the text goes through it and is
        // committed. Otherwise the rename runs straight from the editor.
        if (m_state.editing().editingRename() == item.path) {
            m_state.editing().setRenameText(text);
            m_state.editing().commitRename();
        } else {
            m_state.editing().renameFromEditor(item.path, text);
        }
        return true;
    }
    if (index.column() == SuggestionColumn) {
        // The accept flag is set only for a non-empty name that differs from the current one. For
        // an item named "report.pdf", the text "  report.pdf " trims to the same name, so it is
        // stored but not accepted.
        const QString trimmed = FileNameRules::onOneLine(text).trimmed(); // the name its editor shows
        m_state.naming().setSuggestion(item.path, trimmed);
        m_state.naming().setAccept(item.path, !trimmed.isEmpty() && trimmed != item.name);
        return true;
    }
    return false;
}

QStringList FileListModel::mimeTypes() const
{
    // Only URL lists are offered and read.
    return {QStringLiteral("text/uri-list")};
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    // A row can appear once for each of its selected columns, so rows are made unique and then
    // sorted. This puts the URLs in listing order.
    QSet<int> unique;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && index.row() < m_items.size())
            unique.insert(index.row());
    }
    QList<int> rows(unique.cbegin(), unique.cend());
    std::sort(rows.begin(), rows.end());
    QList<QUrl> urls;
    for (int row : rows)
        urls << QUrl::fromLocalFile(m_items.at(row).path);
    // Returned to Qt's drag machinery, which takes ownership as it does for any model's mimeData.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions FileListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions FileListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool FileListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                    const QModelIndex &) const
{
    // Accepts any URL list. Views narrow drops to local files with DropUrls.
    return data && data->hasUrls();
}

SortKey FileListModel::sortKeyOf(int column)
{
    switch (column) {
    case SizeColumn:
        return SortKey::Size;
    case KindColumn:
        return SortKey::Kind;
    case DateColumn:
        return SortKey::Date;
    default:
        // Name, Suggestion and any unknown column all sort by name.
        return SortKey::Name;
    }
}
