#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QTimer;

namespace Kit {

// A button that started some work and shows so: disabled, with a text saying it works, from
// the click until the work's outcome is known and for at least a moment, so that an outcome
// that comes at once (the same failure again, say) is seen to come. Then the button is back
// and `shown` is called to show the outcome.
class WorkingButton
{
public:
    WorkingButton(QAbstractButton *button, std::function<void()> shown, int leastMs = 600);

    // On the click, before the work starts.
    void begin(const QString &workingText);
    // The outcome is known: shown() follows once the least time has passed.
    void finish();
    // For work whose outcome is known when it returns (a start that fails at once, or is
    // then running): begin, the work, finish.
    void run(const QString &workingText, const std::function<void()> &work);
    bool isWorking() const { return m_working; }
    // What the button says while it works.
    QString workingText() const;

private:
    void end();

    QAbstractButton *m_button;
    std::function<void()> m_shown;
    QTimer *m_least;
    QString m_idleText;
    bool m_working = false;
    bool m_finished = false;
};

} // namespace Kit
