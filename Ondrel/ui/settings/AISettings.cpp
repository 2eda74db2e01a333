/*
 * Keeps the local naming engine's settings page in step with three sources: the BrainStatusFeed's
 * changes, the shared ModelDownload state and the OllamaProbe's answers. Both sections are built
 * once, and showFacts later sets every row's visibility and text. refresh() does one of two
 * things: while a start button still shows its working text, it keeps that text in the status row;
 * otherwise it gathers Facts and passes them to showFacts. Each prepare, retry or upgrade button
 * is wrapped in a Kit::WorkingButton kept in m_modelStarts, and when that button is back its
 * callback calls refresh(), so the outcome replaces the working text. The probe runs each time the
 * page is shown and on "检测", and its answer feeds both the feed and the connection row.
 */
#include "AISettings.h"

#include "Defaults.h"
#include "DisplayHelpers.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "Namer.h"
#include "OllamaProbe.h"
#include "SystemModel.h"
#include "kit/BrainStatusFeed.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using StatusKind = LocalBrain::Status::Kind;
using DownloadKind = ModelDownload::State::Kind;

namespace {

// Lays `widgets` out in a row. With stretchBeforeLast the stretch goes just before the last
// widget, pushing it to the right; otherwise the stretch goes after all of them, packing them to
// the left. Example: for {a, b, c} with true, i reaches 3 only at c, so the order is a, b,
// stretch, c. Both calls here pass one widget and false, giving the widget and then the stretch.
QHBoxLayout *rowOf(std::initializer_list<QWidget *> widgets, bool stretchBeforeLast)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(Kit::Space::normal);
    int i = 0;
    for (QWidget *widget : widgets) {
        // ++i counts widgets as they are visited, so the comparison with size() holds only on the
        // last one. A single widget with true therefore gets the stretch before it.
        if (stretchBeforeLast && ++i == int(widgets.size()))
            row->addStretch(1);
        row->addWidget(widget);
    }
    if (!stretchBeforeLast)
        row->addStretch(1);
    return row;
}

} // namespace

// Both sections must exist before the connections and the two calls below, because refresh() and
// showConnection() touch their widgets. Those two calls fill the page before any signal arrives.
AISettings::AISettings(QWidget *parent)
    : SettingsForm::Page(parent), m_feed(new BrainStatusFeed(this)), m_probe(new OllamaProbe(this))
{
    setObjectName(QStringLiteral("aiSettings"));
    buildBrainSection();
    buildAdvancedSection();

    connect(m_feed, &BrainStatusFeed::changed, this, &AISettings::refresh);
    // An unknown answer reaches the feed as false. When "检测" is still showing its working text,
    // finish() hands over to the callback set in buildAdvancedSection, which stamps the time and
    // shows the connection. A probe started by showEvent has no working button, so the connection
    // is shown directly.
    connect(m_probe, &OllamaProbe::answered, this, [this] {
        m_feed->setOllamaUp(m_probe->up().value_or(false));
        if (m_probing->isWorking())
            m_probing->finish(); // shows the connection once the button is back
        else
            showConnection();
    });
    connect(m_probe, &OllamaProbe::modelsChanged, this, &AISettings::showModels);
    refresh();
    showConnection();
}

// The row's cancel button cancels the shared download, whichever row it sits in, so all three
// progress rows control the same single download. Only the object name tells the rows apart.
AISettings::ProgressRow AISettings::progressRow(const char *name, QWidget *parent)
{
    ProgressRow row{new QWidget(parent), nullptr, nullptr, nullptr};
    row.row->setObjectName(QString::fromLatin1(name));
    row.bar = SettingsForm::progressBar(row.row);
    row.bar->setObjectName(QStringLiteral("progressBar"));
    row.bar->setFixedWidth(160);
    row.label = Kit::plainLabel({}, row.row);
    row.label->setObjectName(QStringLiteral("progressLabel"));
    Kit::setTextLevel(row.label, Kit::Level::secondary);
    row.cancel = new QPushButton(L("取消"), row.row);
    row.cancel->setObjectName(QStringLiteral("cancelDownload"));
    row.cancel->setAutoDefault(false);
    connect(row.cancel, &QPushButton::clicked, this, [] { ModelDownload::shared().cancel(); });
    auto *line = new QHBoxLayout(row.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Kit::Space::normal);
    line->addWidget(row.bar);
    line->addWidget(row.label, 1);
    line->addWidget(row.cancel);
    return row;
}

// A running download: a bar with "下载中 N%" and "取消", or a busy bar with the verifying
// text the banner, the action pane and onboarding show. For the brain's own row (`brain`)
// the download's text says the brain is being prepared and there is no cancel button.
void AISettings::showProgress(const ProgressRow &row, const ModelDownload::State &download, bool brain)
{
    // The bar shows a fraction only while bytes are arriving. Format::percentOf turns the fraction
    // into the percent in the text, and the brain's own row uses the preparing wording. Any other
    // kind, verifying included, falls to the busy branch.
    if (download.kind == DownloadKind::downloading) {
        SettingsForm::setFraction(row.bar, download.fraction);
        const qint64 percent = Format::percentOf(download.fraction);
        row.label->setText(brain ? L("正在准备本地大脑…%lld%%", percent) : L("下载中 %lld%%", percent));
    } else {
        // A 0..0 range makes QProgressBar show an indeterminate busy indicator instead of a
        // fraction.
        row.bar->setRange(0, 0); // busy
        row.label->setText(L("下载完成，正在校验完整性…"));
    }
    // Cancel is offered only while downloading, and never on the brain's own row.
    row.cancel->setVisible(!brain && download.kind == DownloadKind::downloading);
}

// Builds a flat, link-looking button. It is wired through startsModel, so upgrading starts the
// same download as prepare and retry. Two exist: one in the brain section and one in the advanced
// area.
QPushButton *AISettings::upgradeButton(const char *name, QWidget *parent)
{
    auto *button = new QPushButton(L("升级到 Qwen2.5-3B（命名更准，约 2GB）"), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setAutoDefault(false);
    Kit::setLinkLook(button);
    startsModel(button, L("正在准备本地大脑…"));
    return button;
}

// The WorkingButton is owned by m_modelStarts, while the click lambda holds its raw pointer. The
// object sits on the heap behind a unique_ptr, so it keeps its address when the vector grows, and
// it lives as long as the page. run() shows workingText and starts the shared download. The
// callback given here calls refresh() once the button is back.
void AISettings::startsModel(QPushButton *button, const QString &workingText)
{
    auto starting = std::make_unique<Kit::WorkingButton>(button, [this] { refresh(); });
    connect(button, &QPushButton::clicked, this, [starting = starting.get(), workingText] {
        starting->run(workingText, [] { ModelDownload::shared().start(); });
    });
    m_modelStarts.push_back(std::move(starting));
}

// refresh() uses this to keep the working text on screen. When no button is working, the result is
// null and the current facts show.
const Kit::WorkingButton *AISettings::startingModel() const
{
    for (const auto &starting : m_modelStarts) {
        if (starting->isWorking())
            return starting.get();
    }
    return nullptr;
}

// Prepare and retry align to the top, so a wrapping status text does not stretch them. No row's
// visibility is set here; showFacts decides all of them.
void AISettings::buildBrainSection()
{
    SettingsForm::Section *section = addSection(L("本地大脑"));
    m_status = new SettingsForm::StatusLabel(QStringLiteral("checkmark.circle.fill"), Kit::Tint::green, section);
    m_status->setObjectName(QStringLiteral("brainStatus"));
    m_prepare = new QPushButton(L("准备本地大脑"), section);
    m_prepare->setObjectName(QStringLiteral("prepareBrain"));
    m_retry = new QPushButton(L("重试"), section);
    m_retry->setObjectName(QStringLiteral("retryBrain"));
    m_prepare->setAutoDefault(false);
    m_retry->setAutoDefault(false);
    startsModel(m_prepare, L("正在准备本地大脑…"));
    startsModel(m_retry, L("正在重试…"));
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_prepare, 0, Qt::AlignTop);
    statusRow->addWidget(m_retry, 0, Qt::AlignTop);
    section->addRow(statusRow);

    m_preparing = progressRow("brainPreparing", section);
    section->addRow(m_preparing.row);
    m_readyNote = SettingsForm::caption(L("读文件内容、本地起名，全程不上传。"), section);
    m_readyNote->setObjectName(QStringLiteral("readyNote"));
    section->addRow(m_readyNote);
    m_upgradeProgress = progressRow("upgradeProgress", section);
    section->addRow(m_upgradeProgress.row);
    m_upgrade = upgradeButton("upgradeBrain", section);
    // With false, the link keeps its natural width at the left.
    section->addRow(rowOf({m_upgrade}, false));
    section->addRow(SettingsForm::caption(L("Marovel 自动用最合适的本地引擎，名字始终在本机生成、绝不上传。"), section));
}

// The advanced area starts hidden behind the disclosure button, whose arrow points right while the
// area is folded.
void AISettings::buildAdvancedSection()
{
    SettingsForm::Section *section = addSection({});
    m_disclosure = new QToolButton(section);
    m_disclosure->setObjectName(QStringLiteral("advancedDisclosure"));
    m_disclosure->setText(L("高级（可选）"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    section->addRow(m_disclosure);

    m_advanced = new QWidget(section);
    m_advanced->setObjectName(QStringLiteral("advancedArea"));
    m_advanced->setVisible(false);
    auto *column = new QVBoxLayout(m_advanced);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Kit::Space::normal);

    // The field starts with Namer::baseText(). textEdited fires only on user edits, so each
    // keystroke is stored, but a programmatic setText would not be.
    m_endpoint = new QLineEdit(Namer::baseText(), m_advanced);
    m_endpoint->setObjectName(QStringLiteral("ollamaEndpoint"));
    m_endpoint->setPlaceholderText(L("Ollama 地址"));
    m_endpoint->setAccessibleName(L("Ollama 地址"));
    auto *check = new QPushButton(L("检测"), m_advanced);
    check->setObjectName(QStringLiteral("probeOllama"));
    check->setAutoDefault(false);
    auto *endpointRow = new QHBoxLayout;
    endpointRow->addWidget(m_endpoint, 1);
    endpointRow->addWidget(check);
    column->addLayout(endpointRow);

    m_connection = new SettingsForm::StatusLabel(QStringLiteral("checkmark.circle.fill"), Kit::Tint::green, m_advanced);
    m_connection->setObjectName(QStringLiteral("ollamaConnection"));
    Kit::setTextRole(m_connection, Kit::TextRole::caption);
    column->addWidget(m_connection);

    m_modelRow = new QWidget(m_advanced);
    m_modelRow->setObjectName(QStringLiteral("modelRow"));
    m_model = new QComboBox(m_modelRow);
    m_model->setObjectName(QStringLiteral("modelPicker"));
    m_model->setMinimumWidth(220);
    auto *modelLine = SettingsForm::labelledRow(L("模型"), m_model, m_modelRow);
    modelLine->setContentsMargins(0, 0, 0, 0);
    m_modelRow->setLayout(modelLine);
    column->addWidget(m_modelRow);

    // The local model's row.
    m_model3B = new SettingsForm::StatusLabel(QStringLiteral("checkmark.seal.fill"), Kit::Tint::green, m_advanced);
    m_model3B->setObjectName(QStringLiteral("model3B"));
    m_model3B->set(QStringLiteral("checkmark.seal.fill"), Kit::Tint::green, L("本地大脑：Qwen2.5-3B（约 2GB，本机离线运行）"));
    column->addWidget(m_model3B);
    m_modelProgress = progressRow("modelProgress", m_advanced);
    column->addWidget(m_modelProgress.row);
    m_modelFailed = new SettingsForm::StatusLabel(QStringLiteral("exclamationmark.triangle"), Kit::Tint::orange, m_advanced);
    m_modelFailed->setObjectName(QStringLiteral("modelFailed"));
    m_modelRetry = new QPushButton(L("重试"), m_advanced);
    m_modelRetry->setObjectName(QStringLiteral("retryModel"));
    m_modelRetry->setAutoDefault(false);
    startsModel(m_modelRetry, L("正在重试…"));
    auto *failedRow = new QHBoxLayout;
    failedRow->addWidget(m_modelFailed, 1);
    failedRow->addWidget(m_modelRetry, 0, Qt::AlignTop);
    column->addLayout(failedRow);
    m_modelUpgrade = upgradeButton("upgradeModel", m_advanced);
    column->addLayout(rowOf({m_modelUpgrade}, false));
    column->addWidget(SettingsForm::caption(L("没装 Ollama 也能用——这里只给想要更高质量的高级用户。"), m_advanced));
    section->addRow(m_advanced);

    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        // isVisibleTo(this) reads the area's own visibility relative to the page, so the toggle
        // flips correctly even while the page itself is not on screen.
        const bool open = !m_advanced->isVisibleTo(this);
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_advanced->setVisible(open);
    });
    // Stored as typed, unchecked: the next request and the next probe use it.
    connect(m_endpoint, &QLineEdit::textEdited, this,
            [](const QString &text) { Defaults::shared().setValue(Namer::endpointKey, text); });
    // Runs when the check finishes, recording the time that showConnection appends to the answer.
    m_probing = std::make_unique<Kit::WorkingButton>(check, [this] {
        m_checkedAt = QTime::currentTime();
        showConnection();
    });
    // begin() must come before start(), so that when the answer arrives the answered handler finds
    // m_probing working and lets it finish.
    connect(check, &QPushButton::clicked, this, [this] {
        m_probing->begin(L("正在检测…"));
        m_probe->start();
    });
    // Unlike currentIndexChanged, activated fires only on a user's choice, so refilling the list
    // in showModels never overwrites the stored preference.
    connect(m_model, &QComboBox::activated, this, [this] {
        Defaults::shared().setValue(Namer::preferredModelKey, m_model->currentText());
    });
}

// Takes a snapshot from the feed, the shared download and LocalLLM. showFacts takes a Facts rather
// than reading these itself, so any chosen state can be shown.
AISettings::Facts AISettings::currentFacts() const
{
    Facts facts;
    facts.status = m_feed->current();
    facts.download = ModelDownload::shared().state();
    facts.has3B = LocalLLM::has3B();
    facts.hasModel = LocalLLM::activeModelPath().has_value();
    return facts;
}

void AISettings::refresh()
{
    // Returns before showFacts, so a failed start that reports at once still shows its working
    // text until the button is back.
    if (const Kit::WorkingButton *starting = startingModel()) {
        // Until the button is back the page says that it works, even when the attempt
        // fails at once; the outcome follows.
        m_status->set(QStringLiteral("brain"), Kit::Tint::purple, starting->workingText());
        m_status->setToolTip({});
        m_status->setVisible(true);
        m_preparing.row->setVisible(false);
        // The failed row's text is replaced only when that row is already showing, so a retry from
        // the advanced area shows its working text there too.
        if (m_modelFailed->isVisibleTo(this))
            m_modelFailed->set(QStringLiteral("brain"), Kit::Tint::purple, starting->workingText());
        return;
    }
    showFacts(currentFacts());
}

// Derives every row from the three facts. Example: ready, hasModel true, has3B false, download at
// 0.5. The status shows green "已就绪" and the ready note shows. The upgrade progress row shows "下载中"
// with its percent and a cancel button, and the upgrade link is hidden. In the advanced area the
// 3B line and the failed row are hidden, and the model progress row shows the same download.
void AISettings::showFacts(const Facts &facts)
{
    const LocalBrain::Status &status = facts.status;
    const ModelDownload::State &download = facts.download;
    // Verifying counts as running, so both upgrade links stay hidden until the download has ended.
    const bool running = download.kind == DownloadKind::downloading || download.kind == DownloadKind::verifying;

    // The status row.
    switch (status.kind) {
    case StatusKind::ready:
        m_status->set(QStringLiteral("checkmark.circle.fill"), Kit::Tint::green, L("本地大脑已就绪"));
        break;
    case StatusKind::notReady:
        m_status->set(QStringLiteral("exclamationmark.circle.fill"), Kit::Tint::orange, L("本地大脑还没准备好"));
        break;
    case StatusKind::failed:
        m_status->set(QStringLiteral("xmark.circle.fill"), Kit::Tint::red, m_feed->failureLine(status));
        break;
    case StatusKind::preparing: break;
    }
    // While preparing, the status row gives way to the preparing progress row.
    m_status->setVisible(status.kind != StatusKind::preparing);
    m_prepare->setVisible(status.kind == StatusKind::notReady);
    m_retry->setVisible(status.kind == StatusKind::failed);
    m_preparing.row->setVisible(status.kind == StatusKind::preparing);
    if (status.kind == StatusKind::preparing) {
        // An indeterminate preparation is shown as a busy bar. Otherwise the status's own progress
        // is shown as a download fraction, with the brain wording and no cancel button.
        showProgress(m_preparing, status.indeterminate ? ModelDownload::State::verifying()
                                                       : ModelDownload::State::downloading(status.progress),
                     true);
        // A model file in place is loading: nothing is downloaded or verified.
        if (status.loading)
            m_preparing.label->setText(L("本地大脑准备中…"));
    }
    const bool ready = status.kind == StatusKind::ready;
    m_readyNote->setVisible(ready);

    // The upgrade offer of a ready brain whose model is not the 3B one.
    const bool offerUpgrade = ready && facts.hasModel && !facts.has3B;
    // The upgrade progress and the upgrade link never show together: the progress while a download
    // runs, the link otherwise.
    m_upgradeProgress.row->setVisible(offerUpgrade && running);
    if (offerUpgrade && running)
        showProgress(m_upgradeProgress, download, false);
    m_upgrade->setVisible(offerUpgrade && !running);

    // The local model's row of the advanced area.
    m_model3B->setVisible(facts.has3B);
    // A failed download counts only while the 3B model is absent. Once it is present, the advanced
    // area shows just its line.
    const bool failed = !facts.has3B && download.kind == DownloadKind::failed;
    m_modelProgress.row->setVisible(!facts.has3B && running);
    if (!facts.has3B && running)
        showProgress(m_modelProgress, download, false);
    m_modelFailed->setVisible(failed);
    m_modelRetry->setVisible(failed);
    if (failed)
        m_modelFailed->set(QStringLiteral("exclamationmark.triangle"), Kit::Tint::orange,
                           m_feed->againLine(download.message));
    // The system's own text, as a detail.
    m_status->setToolTip(status.kind == StatusKind::failed ? status.detail : QString());
    // Both tooltips are cleared when they do not apply, so a detail from an earlier failure does
    // not linger.
    m_modelFailed->setToolTip(failed ? download.detail : QString());
    // Offered only when some model file is present and nothing is running or has failed.
    m_modelUpgrade->setVisible(!facts.has3B && !running && !failed && facts.hasModel);
}

// An unknown answer (nullopt) hides the connection line, and the model picker shows only when the
// server answered up.
void AISettings::showConnection()
{
    const std::optional<bool> up = m_probe->up();
    m_connection->setVisible(up.has_value());
    // After a "检测", its time tells that the answer is new, even when it is the same.
    const auto checked = [this](const QString &text) {
        // Once a check has happened, the time of the latest "检测" is appended as HH:mm:ss, so a
        // repeated identical answer still reads as new.
        return m_checkedAt.isValid() ? L("%@（%@ 检测）", text, m_checkedAt.toString(QStringLiteral("HH:mm:ss")))
                                     : text;
    };
    if (up && *up)
        m_connection->set(QStringLiteral("checkmark.circle.fill"), Kit::Tint::green, checked(L("已连接")));
    else if (up)
        m_connection->set(QStringLiteral("xmark.circle"), Kit::Tint::gray, checked(L("未检测到")));
    m_modelRow->setVisible(up.value_or(false));
    showModels();
}

// modelOptions builds the list from the preferred model and the probe's models. The blocker keeps
// clear() and addItems() from emitting. If the preferred model is absent, indexOf gives -1, which
// leaves no entry selected.
void AISettings::showModels()
{
    const QStringList options = OllamaProbe::modelOptions(Namer::preferredModel(), m_probe->models());
    const QSignalBlocker quiet(m_model);
    m_model->clear();
    m_model->addItems(options);
    m_model->setCurrentIndex(int(options.indexOf(Namer::preferredModel())));
}

// The base event runs first. The new probe's answer arrives later through `answered`.
void AISettings::showEvent(QShowEvent *event)
{
    SettingsForm::Page::showEvent(event);
    refresh(); // a model file may have arrived meanwhile
    m_probe->start();
}
