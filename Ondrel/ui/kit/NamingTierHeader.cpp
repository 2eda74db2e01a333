/*
 * Builds the header that tells which naming tier made the proposed names, plus the grey badge
 * factory it shares with other callers. The constructors store four state values and create a
 * glyph, a title label, a badge and a hint label, laid out as a row above the hint. Every setter
 * only updates the stored state and then calls apply(). apply() derives fonts, glyph, colours,
 * texts and visibility from that state alone. Because apply() is registered through retranslate(),
 * it runs once at construction and again on each interface language change.
 */
#include "NamingTierHeader.h"

#include "Localization.h"
#include "Style.h"
#include "Widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Kit {

Pill *basicTierBadge(QWidget *parent)
{
    auto *badge = new Pill(parent);
    // The fill is a function of the palette rather than a fixed colour, so it follows a light/dark
    // switch. The same lambda is captured below to give the background the foreground is measured
    // against.
    const auto badgeFill = [](const QPalette &palette) {
        QColor c = textColor(Level::secondary, palette);
        c.setAlphaF(0.16f);
        return c;
    };
    badge->setFill(badgeFill);
    // The fill is translucent, so it is first composited over the window colour. The secondary
    // text colour is then pushed, if needed, to 5.5:1 against that result.
    setForeground(badge, [badgeFill](const QPalette &palette) {
        // With room for the tinted cards the badge stands on.
        return readable(textColor(Level::secondary, palette), over(badgeFill(palette), palette.color(QPalette::Window)), 5.5);
    });
    QFont badgeFont = Kit::font(TextRole::caption2);
    // Medium weight is applied on top of the smallest text role.
    badgeFont.setWeight(QFont::Medium);
    badge->setFont(badgeFont);
    return badge;
}

// Delegates to the full constructor: basic tier, empty title, regular size, no hint.
NamingTierHeader::NamingTierHeader(QWidget *parent) : NamingTierHeader(false, {}, false, false, parent) {}

NamingTierHeader::NamingTierHeader(bool ready, const QString &readyTitle, bool compact, bool staleHint,
                                   QWidget *parent)
    : QWidget(parent),
      m_ready(ready),
      m_readyTitle(readyTitle),
      m_compact(compact),
      m_staleHint(staleHint),
      m_glyph(new SymbolView(QStringLiteral("sparkles"), 12, this)),
      m_title(plainLabel({}, this)),
      m_badge(basicTierBadge(this)),
      m_hint(plainLabel({}, this))
{
    setObjectName(QStringLiteral("namingTierHeader"));
    m_glyph->setObjectName(QStringLiteral("tierGlyph"));
    m_title->setObjectName(QStringLiteral("tierTitle"));
    m_badge->setObjectName(QStringLiteral("tierBadge"));
    m_hint->setObjectName(QStringLiteral("tierStaleHint"));

    m_title->setWordWrap(true);
    // An ignored horizontal policy lets the wrapping title take whatever width the row leaves,
    // instead of its unwrapped text widening the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint->setWordWrap(true);
    setTextRole(m_hint, TextRole::caption);
    setTextLevel(m_hint, Level::secondary);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Top alignment keeps the glyph and badge beside the title's first line when the title wraps.
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    row->addWidget(m_title, 1, Qt::AlignTop);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(row);
    column->addWidget(m_hint);

    // Draws the initial state before the widget is shown, and redraws after every language switch
    // until this widget is destroyed.
    retranslate(this, [this] { apply(); });
}

// Unlike setReady, this always re-applies, even when nothing changed.
void NamingTierHeader::setValues(bool ready, const QString &readyTitle, bool compact, bool staleHint)
{
    m_ready = ready;
    m_readyTitle = readyTitle;
    m_compact = compact;
    m_staleHint = staleHint;
    apply();
}

void NamingTierHeader::setReady(bool ready)
{
    // Returns early on unchanged state; setReadyTitle has no such check.
    if (ready == m_ready)
        return;
    m_ready = ready;
    apply();
}

void NamingTierHeader::setReadyTitle(const QString &title)
{
    m_readyTitle = title;
    apply();
}

void NamingTierHeader::apply()
{
    // Compact uses caption2 for both title and glyph. Regular uses headline for the title and
    // callout for the glyph.
    const QFont titleFont = Kit::font(m_compact ? TextRole::caption2 : TextRole::headline);
    const QFont glyphFont = Kit::font(m_compact ? TextRole::caption2 : TextRole::callout);
    // The symbol is sized to the line height of its font, so it matches the text beside it; a font
    // 16 px tall gives a 16 px symbol.
    m_glyph->setSymbolSize(QFontMetrics(glyphFont).height());
    m_glyph->setSymbol(m_ready ? QStringLiteral("sparkles") : QStringLiteral("list.bullet"));
    if (m_ready)
        m_glyph->setTint(Tint::cobalt);
    else
        m_glyph->setLevel(Level::secondary);

    m_title->setFont(titleFont);
    m_title->setText(m_ready ? m_readyTitle : L("本地大脑未就绪，以下是根据文件名与内容规则的基础命名"));
    // There are three title colours. The basic tier is secondary. Ready and compact is cobalt.
    // Ready and regular is primary, with the headline's bold.
    if (!m_ready)
        setTextLevel(m_title, Level::secondary);
    else if (m_compact)
        setForeground(m_title, Tint::cobalt);
    else
        setTextLevel(m_title, Level::primary);

    m_badge->setText(L("基础"));
    // The badge shows only in the basic tier. The hint shows only when ready and staleHint are
    // both true.
    m_badge->setVisible(!m_ready);
    m_hint->setText(L("本地大脑已就绪，重新扫描可获得更准的建议。"));
    m_hint->setVisible(m_ready && m_staleHint);
}

} // namespace Kit
