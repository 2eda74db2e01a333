/*
 * Binds dialogs to bool flags of the window's sheet state, with the flag as the source of truth.
 * add() registers a factory per flag and watches its change signal. update() compares the flag
 * with whether a dialog exists. present() makes and opens a dialog. finished() deletes it and
 * writes the flag back to false. A false flag rejects an open dialog, which then reaches
 * finished().
 */
#include "SheetPresenter.h"

#include "BrowserState.h"

#include <QDialog>
#include <QWidget>

SheetPresenter::SheetPresenter(BrowserState &state, QWidget *host)
    : QObject(host), m_flags(state.sheets()), m_host(host)
{
}

SheetPresenter::~SheetPresenter()
{
    // Deletes only the Sheet records; each dialog was made with the host as parent.
    qDeleteAll(m_sheets);
}

void SheetPresenter::add(const Flag &flag, Factory make)
{
    Sheet *sheet = find(flag);
    if (sheet) {
        // The old watch is dropped before a new one is connected, so a replaced registration does
        // not run update twice.
        disconnect(sheet->watch);
        if (sheet->dialog) {
            // The replaced sheet's dialog goes without touching the flag: the new one
            // takes over.
            sheet->dialog->disconnect(this);
            sheet->dialog->deleteLater();
            sheet->dialog = nullptr;
        }
    } else {
        sheet = new Sheet{flag, {}, {}, {}};
        m_sheets << sheet;
    }
    sheet->make = std::move(make);
    sheet->watch = connect(&m_flags, flag.changed, this, [this, sheet] { update(*sheet); });
    update(*sheet);
}

QDialog *SheetPresenter::shown(const Flag &flag) const
{
    const Sheet *sheet = find(flag);
    return sheet ? sheet->dialog.data() : nullptr;
}

SheetPresenter::Sheet *SheetPresenter::find(const Flag &flag) const
{
    for (Sheet *sheet : m_sheets) {
        // A flag is identified by its getter member pointer alone.
        if (sheet->flag.get == flag.get)
            return sheet;
    }
    return nullptr;
}

void SheetPresenter::update(Sheet &sheet)
{
    const bool wanted = (m_flags.*sheet.flag.get)();
    if (wanted && !sheet.dialog)
        present(sheet);
    else if (!wanted && sheet.dialog)
        sheet.dialog->reject();
}

void SheetPresenter::present(Sheet &sheet)
{
    // A missing factory is treated like one that returns null.
    QDialog *dialog = sheet.make ? sheet.make(m_host) : nullptr;
    if (!dialog) {
        (m_flags.*sheet.flag.set)(false);
        return;
    }
    sheet.dialog = dialog;
    // The Sheet pointer stays valid until the presenter is destroyed. The connection goes when
    // finished() or add() disconnects the dialog.
    Sheet *target = &sheet;
    connect(dialog, &QDialog::finished, this, [this, target] { finished(*target); });
    dialog->open();
}

void SheetPresenter::finished(Sheet &sheet)
{
    QDialog *dialog = sheet.dialog;
    // Guards against a second finished signal, and against a dialog that add() has already
    // dropped.
    if (!dialog)
        return;
    // The pointer is cleared before the flag, so an update re-entered through the flag's change
    // sees no dialog and does not reject again.
    sheet.dialog = nullptr;
    dialog->disconnect(this);
    // Deleted later, because this dialog is still emitting finished.
    dialog->deleteLater();
    (m_flags.*sheet.flag.set)(false);
}
