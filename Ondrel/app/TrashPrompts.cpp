#include "TrashPrompts.h"

#include "BrowserState.h"
#include "Localization.h"
#include "Trash.h"
#include "WhenReady.h"
#include "WorkerPools.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtConcurrent>

TrashPrompts::TrashPrompts(BrowserState &state, QWidget *window, QObject *parent)
    : QObject(parent), m_state(state), m_window(window),
      m_countTrash([] { return Trash::itemCount(); })
{
    connect(&m_state.files(), &FileActions::deleteForeverRequested, this,
            &TrashPrompts::confirmDeleteForever);
}

void TrashPrompts::confirmEmptyTrash()
{
    if (!m_window || m_counting || asking())
        return;
    m_counting = true;
    whenReady(QtConcurrent::run(&WorkerPools::general(), m_countTrash), this, [this](int count) {
        m_counting = false;
        if (count == 0) {
            m_state.files().emptyTrash(); // nothing to lose: reports the empty Trash at once
            return;
        }
        QPointer<BrowserState> state(&m_state);
        ask(QStringLiteral("emptyTrashConfirm"), L("清空废纸篓？"),
            L("废纸篓中的 %lld 个项目将被永久删除，此操作无法撤销。", Count(count)), L("清空废纸篓"),
            QStringLiteral("emptyTrashButton"), [state] {
                if (state)
                    state->files().emptyTrash();
            });
    }, [this](const std::exception_ptr &error) {
        // Without a count nothing is emptied unasked: the status line says why.
        m_counting = false;
        m_state.setStatus(workFailureText(error));
    });
}

void TrashPrompts::confirmDeleteForever(const QStringList &paths)
{
    if (!m_window || paths.isEmpty())
        return;
    QPointer<BrowserState> state(&m_state);
    ask(QStringLiteral("deleteForeverConfirm"), L("永久删除？"),
        L("%lld 个项目将被永久删除，此操作无法撤销。", Count(paths.size())), L("永久删除"),
        QStringLiteral("deleteForeverButton"), [state, paths] {
            if (state)
                state->files().deleteForever(paths);
        });
}

bool TrashPrompts::asking() const
{
    return m_window && (m_window->findChild<QMessageBox *>(QStringLiteral("emptyTrashConfirm")) ||
                        m_window->findChild<QMessageBox *>(QStringLiteral("deleteForeverConfirm")));
}

void TrashPrompts::ask(const QString &name, const QString &title, const QString &text,
                       const QString &confirmLabel, const QString &confirmName,
                       std::function<void()> confirmed)
{
    if (!m_window || asking())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, m_window);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton *go = box->addButton(confirmLabel, QMessageBox::DestructiveRole);
    go->setObjectName(confirmName);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText(L("取消"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this,
            [go, confirmed = std::move(confirmed)](QAbstractButton *clicked) {
                if (clicked == go)
                    confirmed();
            });
    box->open();
}
