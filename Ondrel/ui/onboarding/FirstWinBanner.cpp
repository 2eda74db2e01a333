/*
 * Builds a cobalt-tinted, full-width card that offers the sample demo: a sparkle symbol, a title
 * and a note stacked in a column, a prominent try button and a dismiss button, all in one row. The
 * two callbacks passed in are the banner's only link to the rest of the program. Each button calls
 * its own callback, and an empty callback turns its click into a no-op, so the banner can also be
 * built with no behaviour at all. All texts are set inside a retranslate callback, so a language
 * change rewrites them.
 */
#include "FirstWinBanner.h"

#include "Localization.h"
#include "ProminentButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

FirstWinBanner::FirstWinBanner(std::function<void()> onTry, std::function<void()> onDismiss, QWidget *parent)
    : Kit::Card(parent), m_onTry(std::move(onTry)), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("firstWinBanner"));
    setRadius(0);
    setTint(Kit::Tint::cobalt, 0.12);
    // The fixed vertical policy keeps the banner at its own height instead of letting it grow when
    // the window is stretched; the minimum comes from the kit's shared banner height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(Kit::bannerHeight());

    auto *sparkles = new Kit::SymbolView(QStringLiteral("sparkles"), 18, this);
    sparkles->setTint(Kit::Tint::cobalt);
    // The title on one line (a narrow window elides it and shows it whole as a tooltip); the
    // note says what will happen, so it wraps rather than lose its end.
    auto *title = new Kit::ElidingLabel(this);
    title->setObjectName(QStringLiteral("firstWinTitle"));
    Kit::setTextRole(title, Kit::TextRole::callout);
    auto *note = new QLabel(this);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    note->setObjectName(QStringLiteral("firstWinNote"));
    Kit::setTextRole(note, Kit::TextRole::caption);
    Kit::setTextLevel(note, Kit::Level::secondary);
    auto *tryButton = new ProminentButton(this);
    tryButton->setObjectName(QStringLiteral("firstWinTry"));
    QToolButton *dismiss = Kit::iconButton(QStringLiteral("xmark"), this);
    dismiss->setObjectName(QStringLiteral("firstWinDismiss"));

    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addWidget(title);
    lines->addWidget(note);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Kit::Space::margin, Kit::Space::normal, Kit::Space::margin, Kit::Space::normal);
    row->setSpacing(10);
    row->addWidget(sparkles);
    // The stretch factor of 1 gives the text column all spare width, so the buttons keep their
    // hint sizes and the title is the part that elides.
    row->addLayout(lines, 1);
    row->addWidget(tryButton);
    row->addWidget(dismiss);

    connect(tryButton, &QPushButton::clicked, this, [this] {
        // The guard is needed because calling an empty std::function throws
        // std::bad_function_call, and the renderer builds this banner with {} for both callbacks.
        if (m_onTry)
            m_onTry();
    });
    connect(dismiss, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    Kit::retranslate(this, [title, note, tryButton, dismiss] {
        title->setText(L("本地大脑就绪了，用示例文件看看效果？"));
        note->setText(L("4 个名字看不出内容的示例文件，读内容后重新命名；只改名，Ctrl+Z 可撤销。"));
        tryButton->setText(L("试试"));
        // The accessible name copies the visible text, so it must be set after setText within the
        // same callback to follow a language change.
        Kit::name(tryButton, tryButton->text());
        Kit::name(dismiss, L("关闭"), true);
    });
}
