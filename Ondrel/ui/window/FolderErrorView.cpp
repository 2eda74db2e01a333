/*
 * Shows why a pane's folder listing failed. The headline picks one of three sentences by errno
 * group, and the detail and its tooltip carry the system's reason. All of it is redone whenever
 * the pane's listing error or the language changes.
 */
#include "FolderErrorView.h"

#include "CoreError.h"
#include "Localization.h"
#include "PaneState.h"
#include "kit/Style.h"

#include <QLabel>

#include <cerrno>

FolderErrorView::FolderErrorView(PaneState *pane, QWidget *parent)
    : PaneNotice(QStringLiteral("folderError"), QStringLiteral("folderErrorReason"),
                 QStringLiteral("questionmark.folder"), parent),
      m_pane(pane)
{
    if (pane)
        connect(pane, &PaneState::listingErrorChanged, this, &FolderErrorView::apply);
    Kit::retranslate(this, [this] { apply(); });
}

QString FolderErrorView::title(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return L("没有权限读取此文件夹");
    case ENOENT:
    case ENOTDIR:
        return L("此文件夹已不存在");
    default:
        return L("无法读取此文件夹");
    }
}

void FolderErrorView::apply()
{
    // A pane that is gone reads as no error, which blanks all three texts.
    const int error = m_pane ? m_pane->listingError() : 0;
    headline()->setText(error ? title(error) : QString());
    detail()->setText(error ? systemReason(error) : QString());
    detail()->setToolTip(error ? systemDetail(error) : QString());
}
