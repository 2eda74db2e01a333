/*
 * Builds the information page for one item and keeps it filled as results come in from off the GUI
 * thread. setItem clears the facts, bumps m_generation and calls load. load reads ItemInfo::Facts
 * on the general pool; factsRead stores them and, for a readable folder, startWalk sums its size
 * on the walk pool. Every callback compares the generation it captured with m_generation and drops
 * its result if another item was shown since. render sets all value texts and the circles' checked
 * states from m_facts and m_folderTotal. Tag toggles count pending writes in m_tagWrites and read
 * the tags back from disk once the last write settles.
 */
#include "GetInfo.h"

#include "BrowserState.h"
#include "DisplayHelpers.h"
#include "FileLister.h"
#include "FileTags.h"
#include "Localization.h"
#include "WhenReady.h"
#include "WorkerPools.h"
#include "kit/SelectableText.h"
#include "kit/Style.h"
#include "kit/Thumb.h"
#include "kit/Widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

// The seven tags offered as circles, in layout order. Each string is what toggleTag gets and what
// the tags read back are matched against.
const QStringList colourTags{QStringLiteral("Red"),    QStringLiteral("Orange"), QStringLiteral("Yellow"),
                             QStringLiteral("Green"),  QStringLiteral("Blue"),   QStringLiteral("Purple"),
                             QStringLiteral("Gray")};

// The fact rows: label key and the value's object name.
struct Row
{
    // Untranslated source text: retranslate passes it to L, and it also keys m_labels and
    // m_values.
    const char *key;
    const char *objectName;
};
// This order is the grid's row order. render looks values up by these same keys written out again,
// so a key changed here must be changed there too.
constexpr Row rows[] = {
    {LKey("种类"), "infoKind"},     {LKey("大小"), "infoSize"},        {LKey("创建"), "infoCreated"},
    {LKey("修改"), "infoModified"}, {LKey("权限"), "infoPermissions"}, {LKey("位置"), "infoLocation"},
    {LKey("链接到"), "infoLinkTarget"}, // shown for symbolic links only
};

// Diameter of a tag's colour disk, in pixels.
constexpr int circleSide = 18;
// The ring is stroked on the disk's edge, so half of its width falls outside: 1 pixel on each
// side, 2 in all, which sizeHint adds once.
constexpr int ringWidth = 2;

// An em dash stands for any fact with no text, so an unknown row is never blank.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Where the link at `path` points, as an absolute path: a relative target is taken from
// the link's folder.
QString targetOf(const QString &path, const QString &target)
{
    // For example, a link /a/b/l with target ../c gives /a/c; an absolute target is kept and only
    // cleaned.
    return QDir::cleanPath(QFileInfo(path).dir().absoluteFilePath(target));
}

// The folder that holds the item; none for the root.
QString locationOf(const QString &path)
{
    // Empty for no item and for /; otherwise /home/u/f.txt gives /home/u.
    if (path.isEmpty() || path == u"/")
        return {};
    return QFileInfo(path).path();
}

} // namespace

// TagCircle

TagCircle::TagCircle(const QString &tag, QWidget *parent) : QAbstractButton(parent), m_tag(tag)
{
    // One object name per tag, such as tagCircle-Red, so each circle can be found by name.
    setObjectName(QStringLiteral("tagCircle-") + tag);
    // Checkable: a click flips isChecked before clicked is emitted, so the ring shows before
    // toggle runs.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TagCircle::sizeHint() const
{
    // Room for the half of the ring that lies outside the circle.
    return {circleSide + ringWidth, circleSide + ringWidth};
}

void TagCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the 20-pixel square, the 9-pixel radius leaves 1 pixel on each side for the outer
    // half of the ring.
    const QPointF centre = QRectF(rect()).center();
    const double radius = circleSide / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tagColor(m_tag));
    painter.drawEllipse(centre, radius, radius);
    // The ring is drawn over the fill, on the disk's edge, only while the circle is checked.
    if (isChecked()) {
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(0.9);
        painter.setPen(QPen(ring, ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
    }
    // Focus shows as a thin inner ring at radius 7 (9 − 2), inside the checked ring, so both can
    // show at once.
    if (hasFocus()) {
        QColor focus = palette().color(QPalette::Highlight);
        painter.setPen(QPen(focus, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius - ringWidth, radius - ringWidth);
    }
}

// GetInfo

GetInfo::GetInfo(BrowserState &state, QWidget *parent)
    : QWidget(parent),
      m_state(state),
      m_thumb(new Thumb(state)),
      m_name(new Kit::SelectableText),
      m_tagsTitle(Kit::plainLabel({}))
{
    setObjectName(QStringLiteral("getInfo"));

    // Scrolls vertically only; widgetResizable makes the body take the viewport's width.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("getInfoScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    // Neither the body nor the viewport fills a background, so the page shows whatever is behind
    // it.
    body->setAutoFillBackground(false);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    m_thumb->setObjectName(QStringLiteral("infoThumb"));
    m_thumb->setSide(96);
    column->addWidget(m_thumb, 0, Qt::AlignHCenter);

    m_name->setObjectName(QStringLiteral("infoName"));
    m_name->setTextAlignment(Qt::AlignHCenter);
    Kit::setTextRole(m_name, Kit::TextRole::headline);
    column->addWidget(m_name);
    column->addWidget(Kit::divider(Qt::Horizontal, body));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Kit::Space::normal);
    grid->setVerticalSpacing(Kit::Space::small);
    // Column 1, the values, takes the spare width, and the labels keep theirs.
    grid->setColumnStretch(1, 1);
    int line = 0;
    // One label and one value per Row, on grid row `line`. Both are stored under the untranslated
    // key so render and retranslate can find them. Label texts stay empty until retranslate runs.
    for (const Row &row : rows) {
        const QString key = QString::fromUtf8(row.key);
        QLabel *label = Kit::plainLabel({}, body);
        Kit::setTextRole(label, Kit::TextRole::caption);
        Kit::setTextLevel(label, Kit::Level::secondary);
        label->setMinimumWidth(44);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop); // on the value's first line
        auto *value = new Kit::SelectableText(body);
        value->setObjectName(QString::fromLatin1(row.objectName));
        Kit::setTextRole(value, Kit::TextRole::caption);
        // A value that wraps keeps its label on its first line.
        grid->addWidget(label, line, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, line, 1, Qt::AlignTop);
        m_labels.insert(key, label);
        m_values.insert(key, value);
        ++line;
    }
    column->addLayout(grid);
    column->addWidget(Kit::divider(Qt::Horizontal, body));

    m_tagsTitle->setObjectName(QStringLiteral("infoTagsTitle"));
    Kit::setTextRole(m_tagsTitle, Kit::TextRole::caption);
    Kit::setTextLevel(m_tagsTitle, Kit::Level::secondary);
    auto *tags = new QVBoxLayout;
    tags->setSpacing(Kit::Space::small);
    tags->addWidget(m_tagsTitle);
    auto *circles = new QHBoxLayout;
    // The visible gap between disks comes out at Space::normal: a spacing of normal − 2, plus the
    // 1 pixel of ring margin on each circle's side.
    circles->setSpacing(Kit::Space::normal - ringWidth);
    for (const QString &tag : colourTags) {
        auto *circle = new TagCircle(tag, body);
        // Captures the circle so that toggle knows which tag was clicked.
        connect(circle, &QAbstractButton::clicked, this, [this, circle] { toggle(circle); });
        circles->addWidget(circle);
        m_circles << circle;
    }
    circles->addStretch(1);
    tags->addLayout(circles);
    column->addLayout(tags);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Label texts and circle names are set only in retranslate, which then renders as well.
    Kit::retranslate(this, [this] { retranslate(); });
}

GetInfo::~GetInfo()
{
    // Asks a running folder walk to stop early, since nothing will show its total.
    stopWalk();
}

void GetInfo::setItem(const QString &path, bool isDir)
{
    // The same path does nothing, so repeated selection signals do not restart reads.
    // InspectorView::apply sends an empty path first when it wants a fresh read.
    if (path == m_path)
        return;
    stopWalk();
    // Bumped before anything else, so every pending load, walk and tag callback of the old item
    // drops its result.
    ++m_generation;
    m_path = path;
    // Facts, total and write count are cleared together, so render shows dashes rather than the
    // old item's values.
    m_facts.reset();
    m_folderTotal.reset();
    m_tagWrites = 0;
    // The listed isDir picks the picture for now; factsRead may correct it.
    if (!path.isEmpty())
        m_thumb->setFile(path, isDir);
    // Rendered before load, so the old item's values vanish at once.
    render();
    if (!path.isEmpty())
        load();
}

void GetInfo::load()
{
    // Captured to compare when the read returns. For example, generation 5 is captured, then
    // another item is shown (6), and the result read for 5 is ignored.
    const quint64 generation = m_generation;
    whenReady(QtConcurrent::run(&WorkerPools::general(), &ItemInfo::read, m_path), this,
              [this, generation](const ItemInfo::Facts &facts) {
                  if (generation == m_generation)
                      factsRead(facts);
              },
              [this, generation](const std::exception_ptr &) {
                  if (generation == m_generation)
                      factsRead(ItemInfo::Facts()); // shown as unreadable
              });
}

void GetInfo::factsRead(const ItemInfo::Facts &facts)
{
    m_facts = facts;
    // Only a readable result replaces the picture, using the real isDir; an unreadable one keeps
    // the listed guess.
    if (facts.readable)
        m_thumb->setFile(m_path, facts.isDir);
    // Only readable folders get a walk; a file's size comes straight from the facts.
    if (facts.readable && facts.isDir)
        startWalk();
    // A folder renders now with its size pending, because m_folderTotal is empty; the walk fills
    // it in later.
    render();
}

void GetInfo::startWalk()
{
    // Any earlier walk is stopped first, so at most one stop flag is live.
    stopWalk();
    // The flag is shared with the worker, which polls it through the callback and can end early
    // once stopWalk stores true.
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_walkStop = stop;
    const quint64 generation = m_generation;
    const QString folder = m_path;
    whenReady(QtConcurrent::run(&ItemInfo::walkPool(),
                                [folder, stop] { return ItemInfo::folderSize(folder, [stop] { return stop->load(); }); }),
              this, [this, generation](const std::optional<qint64> &total) {
                  // Nothing changes on an empty total, so the size keeps its calculating text.
                  if (generation != m_generation || !total)
                      return; // superseded
                  m_folderTotal = total;
                  render();
              },
              [this, generation](const std::exception_ptr &) {
                  if (generation != m_generation)
                      return;
                  // A walk that throws stores the −1 value, which render shows as a dash instead
                  // of the calculating text.
                  m_folderTotal = unknownTotal;
                  render();
              });
}

void GetInfo::stopWalk()
{
    // Only signals the flag; the worker sees it on its next poll. The reset drops this side's
    // share of the flag.
    if (m_walkStop)
        m_walkStop->store(true);
    m_walkStop.reset();
}

void GetInfo::toggle(TagCircle *circle)
{
    // With no item there is nothing to write.
    if (m_path.isEmpty())
        return;
    // The ring follows the click at once (the button toggled itself); the disk answers
    // after the write.
    if (m_facts) {
        // Edits the held tags at once, so a render before the write ends keeps the circle as it
        // was clicked. Before the facts arrive, only the circle's own state changes.
        QStringList &tags = m_facts->tags;
        if (tags.contains(circle->tag()))
            tags.removeAll(circle->tag());
        else
            tags.append(circle->tag());
    }
    // Counts writes in flight. For example, three quick clicks make it 3, and only the third to
    // settle, bringing it to 0, reads the tags back.
    ++m_tagWrites;
    const quint64 generation = m_generation;
    // Done or failed (the status line says why), the tags shown are read back from disk.
    const auto settle = [this, generation] {
        // The generation test comes first, so a settle for an earlier item skips its decrement;
        // setItem already reset the count to 0.
        if (generation != m_generation || --m_tagWrites > 0)
            return;
        readBackTags();
    };
    // A failed write settles the same way, so the circles end up matching the disk either way.
    whenReady(m_state.files().toggleTag(circle->tag(), {m_path}), this, settle,
              [settle](const std::exception_ptr &) { settle(); });
}

void GetInfo::readBackTags()
{
    const quint64 generation = m_generation;
    const QString path = m_path;
    // Tags are read on the pool, and an unreadable set counts as no tags.
    whenReady(QtConcurrent::run(&WorkerPools::general(),
                                [path] { return FileTags::read(path).value_or(QStringList()); }),
              this, [this, generation](const QStringList &tags) {
                  // Dropped if another write began meanwhile (it will read back itself), if the
                  // item changed, or if there are no facts to hold the tags.
                  if (generation != m_generation || m_tagWrites > 0 || !m_facts)
                      return;
                  m_facts->tags = tags;
                  render();
              },
              [](const std::exception_ptr &) {}); // the tags shown stay those last read
}

void GetInfo::retranslate()
{
    // The constructor put an entry in m_labels for each key in rows, so every lookup finds one.
    for (const Row &row : rows)
        m_labels.value(QString::fromUtf8(row.key))->setText(L(row.key));
    m_tagsTitle->setText(L("标签"));
    for (TagCircle *circle : std::as_const(m_circles))
        Kit::name(circle, tagDisplay(circle->tag()), true);
    // Also renders, because value texts such as the kind and the dates are localized.
    render();
}

void GetInfo::render()
{
    // `shown` means an item is set; it also decides whether the circles are enabled.
    const bool shown = !m_path.isEmpty();
    // Until the facts arrive, a default-constructed Facts is used, so dates, permissions and link
    // come out empty and show as dashes.
    const ItemInfo::Facts facts = m_facts.value_or(ItemInfo::Facts());
    const bool known = m_facts.has_value();

    QString kind, size;
    // An unreadable item only says "file"; a broken link gets its own kind and the link's own
    // size; anything else takes the lister's kind. While the facts are unknown, kind and size stay
    // empty.
    if (known && !facts.readable) {
        kind = L("文件");
    } else if (known && facts.brokenLink) {
        kind = FileLister::brokenLinkKind();
        size = sizeStr(facts.size);
    } else if (known) {
        kind = FileLister::kindOf(m_path, facts.isDir);
        // For a folder: an empty optional while walking gives the calculating text, −1 gives an
        // empty string that orDash turns into a dash, and otherwise the summed bytes are shown.
        if (facts.isDir)
            size = !m_folderTotal                   ? L("计算中…")
                   : *m_folderTotal == unknownTotal ? QString()
                                                    : sizeStr(*m_folderTotal);
        else
            size = sizeStr(facts.size);
    }
    // fileName of / is empty, so the root shows as /.
    const QString name = m_path == u"/" ? m_path : QFileInfo(m_path).fileName();
    m_name->setText(shown ? name : QString());
    m_values.value(QStringLiteral("种类"))->setText(orDash(kind));
    m_values.value(QStringLiteral("大小"))->setText(orDash(size));
    m_values.value(QStringLiteral("创建"))->setText(orDash(ItemInfo::createdText(facts)));
    m_values.value(QStringLiteral("修改"))->setText(orDash(facts.modified.isValid() ? dateStr(facts.modified) : QString()));
    m_values.value(QStringLiteral("权限"))->setText(
        orDash(facts.permissions ? ItemInfo::permissionText(*facts.permissions) : QString()));
    m_values.value(QStringLiteral("位置"))->setText(orDash(locationOf(m_path)));
    // The link row appears only when the facts carry a target.
    const bool link = !facts.linkTarget.isEmpty();
    m_labels.value(QStringLiteral("链接到"))->setVisible(link);
    m_values.value(QStringLiteral("链接到"))->setVisible(link);
    m_values.value(QStringLiteral("链接到"))->setText(link ? targetOf(m_path, facts.linkTarget) : QString());
    for (TagCircle *circle : std::as_const(m_circles)) {
        // Checked states come from the facts, which toggle has already edited, so a render in the
        // middle of a write keeps the click.
        circle->setChecked(facts.tags.contains(circle->tag()));
        circle->setEnabled(shown);
    }
}
