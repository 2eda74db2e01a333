/*
 * Shows one file of a path list at a time in a dialog-type window. load() resets the header and
 * shows the spinner page, then reads the file with QuickLookContent::load on a worker pool.
 * present() switches the stack to the picture pane, the read-only text view or the facts page. A
 * generation counter, bumped by each load and by closeEvent, lets a late result be dropped.
 * shared() makes one window per process on first use; it is deleted on quit or on a Resettable
 * reset.
 */
#include "QuickLook.h"

#include "Localization.h"
#include "Resettable.h"
#include "WhenReady.h"
#include "WorkerPools.h"
#include "kit/Style.h"
#include "kit/Widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

// A picture fitted into the pane keeping its proportions, never enlarged past its own
// size; a page of a document gets a white sheet with a thin edge.
class PicturePane : public QWidget
{
public:
    explicit PicturePane(QWidget *parent = nullptr) : QWidget(parent) {}

    // `page` selects the white sheet and edge drawn under document pages; the image is held by
    // value.
    void setPicture(const QImage &image, bool page)
    {
        m_image = image;
        m_page = page;
        update();
    }
    const QImage &picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        const QRect area = rect().adjusted(Kit::Space::wide, Kit::Space::wide, -Kit::Space::wide,
                                           -Kit::Space::wide);
        // deviceIndependentSize divides the pixels by the ratio set in present(), so a picture
        // read at screen density shows at its logical size.
        const QSizeF natural = m_image.deviceIndependentSize();
        QSizeF shown = natural;
        // Pictures only shrink. A 400×300 picture in a 700×500 area stays 400×300; in a 300×500
        // area it becomes 300×225.
        if (shown.width() > area.width() || shown.height() > area.height())
            shown = natural.scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.x() + (area.width() - shown.width()) / 2,
                            area.y() + (area.height() - shown.height()) / 2, shown.width(),
                            shown.height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_page) {
            painter.fillRect(target, Qt::white);
            painter.setPen(Kit::textColor(Kit::Level::tertiary, palette()));
            // The rect is grown by half a pixel so the one-pixel edge falls just outside the
            // picture.
            painter.drawRect(target.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
    bool m_page = false;
};

namespace {

// Cleared by the window's destroyed signal, so it is never left pointing at a deleted window.
QuickLook *sharedWindow = nullptr;

QLabel *factLabel(QWidget *parent, Kit::TextRole role, Kit::Level level)
{
    QLabel *label = Kit::plainLabel(QString(), parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    Kit::setTextRole(label, role);
    Kit::setTextLevel(label, level);
    return label;
}

// Empty parts are dropped so no doubled separators appear; {"PNG", "", "3 KB"} gives "PNG  ·  3
// KB".
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral("  ·  "));
}

// Falls back to a generic folder or text icon when the theme has no icon of the given name.
QIcon typeIcon(const QuickLookContent &content)
{
    QIcon icon = QIcon::fromTheme(content.iconName);
    if (icon.isNull())
        icon = QIcon::fromTheme(content.isDir ? QStringLiteral("folder")
                                              : QStringLiteral("text-x-generic"));
    return icon;
}

} // namespace

QuickLook &QuickLook::shared()
{
    // The static initialiser runs once, so the reset hook is registered a single time no matter
    // how many windows are made.
    static const bool registered = [] {
        // The next use makes a fresh window.
        Resettable::add(QStringLiteral("QuickLook"), [] { delete sharedWindow; });
        return true;
    }();
    Q_UNUSED(registered);
    if (!sharedWindow) {
        sharedWindow = new QuickLook;
        // Whichever way the window dies, the pointer is cleared, so the next shared() builds a new
        // window and the quit and reset hooks never delete it twice.
        QObject::connect(sharedWindow, &QObject::destroyed, [] { sharedWindow = nullptr; });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedWindow, [] { delete sharedWindow; });
    }
    return *sharedWindow;
}

void QuickLook::toggle(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QuickLook &window = shared();
    // While the window is visible, the new paths are only stored and the window closes; the next
    // toggle opens on them.
    if (window.isVisible()) {
        window.m_paths = paths;
        window.close();
        return;
    }
    window.open(paths);
}

QuickLook::QuickLook(QWidget *parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("quickLook"));
    resize(760, 600);

    m_previous = Kit::iconButton(QStringLiteral("chevron.left"), this);
    m_previous->setObjectName(QStringLiteral("quickLookPrevious"));
    m_next = Kit::iconButton(QStringLiteral("chevron.right"), this);
    m_next->setObjectName(QStringLiteral("quickLookNext"));
    m_counter = Kit::plainLabel(QString(), this);
    m_counter->setObjectName(QStringLiteral("quickLookCounter"));
    Kit::setTextLevel(m_counter, Kit::Level::secondary);
    m_name = new Kit::ElidingLabel(this);
    m_name->setObjectName(QStringLiteral("quickLookName"));
    m_name->setElideMode(Qt::ElideMiddle);
    Kit::setTextRole(m_name, Kit::TextRole::headline);
    for (QToolButton *button : {m_previous, m_next})
        button->setFocusPolicy(Qt::NoFocus); // the window keeps the keys

    auto *header = new QHBoxLayout;
    header->setContentsMargins(Kit::Space::margin, Kit::Space::normal, Kit::Space::margin, 0);
    header->setSpacing(Kit::Space::small);
    header->addWidget(m_previous);
    header->addWidget(m_next);
    header->addWidget(m_counter);
    header->addSpacing(Kit::Space::normal);
    header->addWidget(m_name, 1);

    m_pages = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_pages);
    auto *spinnerLayout = new QVBoxLayout(m_loadingPage);
    spinnerLayout->addWidget(new Kit::Spinner(24, m_loadingPage), 0, Qt::AlignCenter);
    m_picture = new PicturePane(m_pages);
    m_picture->setObjectName(QStringLiteral("quickLookPicture"));
    m_text = new QPlainTextEdit(m_pages);
    m_text->setObjectName(QStringLiteral("quickLookText"));
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(Kit::Space::wide);

    m_factsPage = new QWidget(m_pages);
    m_factsPage->setObjectName(QStringLiteral("quickLookFacts"));
    m_icon = Kit::plainLabel(QString(), m_factsPage);
    m_icon->setAlignment(Qt::AlignCenter);
    m_factsName = factLabel(m_factsPage, Kit::TextRole::headline, Kit::Level::primary);
    m_factsName->setObjectName(QStringLiteral("quickLookFactsName"));
    m_factsKind = factLabel(m_factsPage, Kit::TextRole::body, Kit::Level::secondary);
    m_factsDetails = factLabel(m_factsPage, Kit::TextRole::callout, Kit::Level::secondary);
    auto *facts = new QVBoxLayout(m_factsPage);
    facts->addStretch(1);
    facts->addWidget(m_icon);
    facts->addSpacing(Kit::Space::wide);
    facts->addWidget(m_factsName);
    facts->addWidget(m_factsKind);
    facts->addWidget(m_factsDetails);
    facts->addStretch(1);

    for (QWidget *page : {m_loadingPage, static_cast<QWidget *>(m_picture),
                          static_cast<QWidget *>(m_text), m_factsPage})
        m_pages->addWidget(page);

    m_footer = Kit::plainLabel(QString(), this);
    m_footer->setObjectName(QStringLiteral("quickLookFooter"));
    m_footer->setAlignment(Qt::AlignCenter);
    Kit::setTextRole(m_footer, Kit::TextRole::caption);
    Kit::setTextLevel(m_footer, Kit::Level::secondary);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, Kit::Space::normal);
    column->setSpacing(Kit::Space::small);
    column->addLayout(header);
    column->addWidget(m_pages, 1);
    column->addWidget(m_footer);

    connect(m_previous, &QToolButton::clicked, this, [this] { showItem(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showItem(m_index + 1); });
    // Names the arrow buttons. It reloads the shown item only when a list is set and no read is in
    // flight; a running read is left to finish rather than being restarted.
    Kit::retranslate(this, [this] {
        Kit::name(m_previous, L("上一个"), true);
        Kit::name(m_next, L("下一个"), true);
        if (!m_paths.isEmpty() && !m_loading)
            load(); // the facts are worded in the interface language
    });
}

void QuickLook::open(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_paths = paths;
    // Every opening starts at the first path, even when the same list is shown again.
    m_index = 0;
    load();
    show();
    raise();
    activateWindow();
}

void QuickLook::showItem(int index)
{
    if (m_paths.isEmpty())
        return;
    // With three paths, index 5 becomes 2. If that is the current index nothing reloads, so Right
    // on the last item does nothing.
    index = qBound(0, index, int(m_paths.size()) - 1);
    if (index == m_index)
        return;
    m_index = index;
    load();
}

void QuickLook::load()
{
    // value() returns an empty string when the index is out of range instead of asserting.
    const QString path = m_paths.value(m_index);
    const bool several = m_paths.size() > 1;
    // For the second of five paths this reads "2 / 5"; the counter and arrows are hidden for a
    // single path.
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_index + 1).arg(m_paths.size()));
    m_counter->setVisible(several);
    m_previous->setVisible(several);
    m_next->setVisible(several);
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index + 1 < m_paths.size());
    const QString name = QFileInfo(path).fileName();
    // fileName() is empty for a path ending in a separator, so the full path is shown instead.
    m_name->setText(name.isEmpty() ? path : name);
    setWindowTitle(name.isEmpty() ? path : name);
    m_footer->clear();
    m_pages->setCurrentWidget(m_loadingPage);
    m_loading = true;

    // The generation is captured before the read starts. The picture size is computed here on the
    // GUI thread because it reads the window's screen.
    const quint64 generation = ++m_generation;
    const QSize pixels = picturePixels();
    // The worker lambda copies path and pixels, so the worker thread touches no member of the
    // window.
    whenReady(QtConcurrent::run(&WorkerPools::general(),
                                [path, pixels] { return QuickLookContent::load(path, pixels); }),
              this, [this, generation](const QuickLookContent &content) {
                  if (generation == m_generation) // else another item is shown by now
                      present(content);
              },
              [this, generation, path](const std::exception_ptr &) {
                  if (generation != m_generation)
                      return;
                  QuickLookContent unread; // nothing read: the bare facts page, not a spinner
                  unread.path = path;
                  present(unread);
              });
}

void QuickLook::present(const QuickLookContent &content)
{
    // Clearing m_loading here lets retranslation reload the item again.
    m_loading = false;
    m_kind = content.kind;
    switch (content.kind) {
    case QuickLookContent::Kind::image:
    case QuickLookContent::Kind::pdf: {
        // Read at the screen's pixel density: shown at its own size it is sharp.
        QImage picture = content.image;
        // Tagging the image with the window's ratio makes PicturePane lay it out in logical
        // pixels.
        picture.setDevicePixelRatio(devicePixelRatioF());
        m_picture->setPicture(picture, content.kind == QuickLookContent::Kind::pdf);
        m_pages->setCurrentWidget(m_picture);
        break;
    }
    case QuickLookContent::Kind::text:
        m_text->setPlainText(content.text);
        m_pages->setCurrentWidget(m_text);
        break;
    case QuickLookContent::Kind::facts:
        showFacts(content);
        // Returns before the footer: the facts page shows size and date itself, and the footer
        // stays cleared by load().
        return;
    }
    m_footer->setText(joined({content.kindText, content.sizeText, content.modifiedText}));
}

void QuickLook::showFacts(const QuickLookContent &content)
{
    const int side = 128;
    m_icon->setPixmap(typeIcon(content).pixmap(side, side));
    // Reuses the name load() chose, which is the full path when there is no file name.
    m_factsName->setText(m_name->text());
    if (!content.exists) {
        m_factsKind->setText(L("找不到此文件"));
        m_factsDetails->clear();
    } else {
        m_factsKind->setText(content.kindText);
        m_factsDetails->setText(joined({content.sizeText, content.modifiedText}));
    }
    m_pages->setCurrentWidget(m_factsPage);
}

QSize QuickLook::picturePixels() const
{
    // Pictures are made for the largest the window can become on its screen.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the code assumes 1600×1200 at ratio 1.
    const QSize available = screen ? screen->availableSize() : QSize(1600, 1200);
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // A 2560×1440 screen at ratio 2 gives 5120×2880, bounded to 4096×2880. The 64-pixel floor
    // keeps a tiny screen from asking for an unusably small picture.
    return (QSizeF(available) * ratio).toSize().boundedTo({4096, 4096}).expandedTo({64, 64});
}

void QuickLook::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        // Space closes as well as Escape, matching toggle(): the key that opens the preview also
        // dismisses it.
        close();
        return;
    case Qt::Key_Left:
        showItem(m_index - 1);
        return;
    case Qt::Key_Right:
        showItem(m_index + 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QuickLook::closeEvent(QCloseEvent *event)
{
    // Bumping the generation makes the result of a read still running fail its check in load(), so
    // a closed window is never repainted by it.
    ++m_generation; // a read still running is not shown
    m_loading = false;
    QWidget::closeEvent(event);
}
