/*
 * Keeps a button in a working state. begin saves its text, shows the working text, disables it and
 * starts a single-shot least-time timer; finish marks the outcome known. Whichever of finish and
 * the timeout comes later calls end, which restores the text, enables the button and calls shown.
 */
#include "WorkingButton.h"

#include <QAbstractButton>
#include <QTimer>

namespace Kit {

WorkingButton::WorkingButton(QAbstractButton *button, std::function<void()> shown, int leastMs)
    : m_button(button), m_shown(std::move(shown)), m_least(new QTimer(button))
{
    m_least->setSingleShot(true);
    m_least->setInterval(leastMs);
    // A timeout before finish does nothing; finish then ends at once.
    QObject::connect(m_least, &QTimer::timeout, button, [this] {
        if (m_finished)
            end();
    });
}

void WorkingButton::begin(const QString &workingText)
{
    // A repeated begin keeps the first idle text, not the working text.
    if (!m_working)
        m_idleText = m_button->text();
    m_working = true;
    m_finished = false;
    m_button->setText(workingText);
    m_button->setEnabled(false);
    m_least->start();
}

void WorkingButton::finish()
{
    if (!m_working)
        return;
    m_finished = true;
    // While the timer still runs, its timeout ends instead.
    if (!m_least->isActive())
        end();
}

void WorkingButton::run(const QString &workingText, const std::function<void()> &work)
{
    begin(workingText);
    work();
    finish();
}

QString WorkingButton::workingText() const
{
    return m_working ? m_button->text() : QString();
}

void WorkingButton::end()
{
    m_working = false;
    m_finished = false;
    m_button->setText(m_idleText);
    m_button->setEnabled(true);
    if (m_shown)
        m_shown();
}

} // namespace Kit
