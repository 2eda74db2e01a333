/*
 * Registers the content search sheet with the presenter: the window's content-search flag shows
 * it, and each presentation builds a fresh dialog over the shared index source with the given
 * locate and settings actions.
 */
#include "ContentSearchSheet.h"

#include "BrowserState.h"
#include "ContentSearchDialog.h"
#include "kit/SheetPresenter.h"

namespace ContentSearchSheet {

void add(SheetPresenter &sheets, Actions actions)
{
    const SheetPresenter::Flag flag{&WindowSheets::showContentSearch, &WindowSheets::setShowContentSearch, &WindowSheets::showContentSearchChanged};
    sheets.add(flag, [actions = std::move(actions)](QWidget *parent) -> QDialog * {
        auto *dialog = new ContentSearchDialog(ContentIndexSource::shared(), parent);
        dialog->setLocator(actions.locate);
        dialog->setSettingsOpener(actions.openSettings);
        return dialog;
    });
}

} // namespace ContentSearchSheet
