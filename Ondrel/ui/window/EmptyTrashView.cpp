/*
 * Sets the notice's headline and detail for an empty trash or for a folder inside one, and redoes
 * them on a language change and on setShowsTrash.
 */
#include "EmptyTrashView.h"

#include "Localization.h"
#include "kit/Style.h"

#include <QLabel>

EmptyTrashView::EmptyTrashView(QWidget *parent)
    : PaneNotice(QStringLiteral("emptyTrash"), QStringLiteral("emptyTrashDetail"), QStringLiteral("trash"), parent)
{
    Kit::retranslate(this, [this] { apply(); });
}

void EmptyTrashView::setShowsTrash(bool isTrash)
{
    m_isTrash = isTrash;
    apply();
}

void EmptyTrashView::apply()
{
    headline()->setText(m_isTrash ? L("废纸篓是空的") : L("此文件夹是空的"));
    detail()->setText(m_isTrash ? L("移到废纸篓的项目会出现在这里。刚移进来的，按 Ctrl+Z 撤销即可放回原处。") : QString());
    // The detail line is hidden, not just blanked, for a folder inside a trash.
    detail()->setVisible(m_isTrash);
}
