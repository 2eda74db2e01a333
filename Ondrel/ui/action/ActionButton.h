#pragma once

#include "kit/Style.h"

#include <QAbstractButton>

#include <optional>

// The button of the action pane: a tinted, rounded grid tile (symbol above a caption) or
// a wide call-to-action bar (symbol and bold text at the leading edge). Its fill is the
// tint at a low opacity that rises while the pointer is over it; symbol and text are
// drawn in the tint. The label is shown verbatim (callers translate it; "&" is no
// mnemonic), wraps when it does not fit, and is the accessible name. Takes keyboard focus;
// Space clicks it.
class ActionButton : public QAbstractButton
{
    Q_OBJECT
    // The label as painted, one entry a line, and the width the lines are broken to: what
    // a check of the pictures reads of a text no child widget holds.
    Q_PROPERTY(QString paintedText READ label)
    Q_PROPERTY(QStringList paintedLines READ paintedLines)
    Q_PROPERTY(int paintedLineWidth READ paintedLineWidth)
    Q_PROPERTY(QFont paintedFont READ labelFont)

public:
    // Fill opacities: tile at rest and hovered, bar at rest and hovered.
    static constexpr double tileFill = 0.10;
    static constexpr double tileHoverFill = 0.18;
    static constexpr double heroFill = 0.18;
    static constexpr double heroHoverFill = 0.28;

    // `tint` none draws in the palette's text colour.
    ActionButton(const QString &symbol, const QString &label, std::optional<Kit::Tint> tint, bool hero,
                 QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    std::optional<Kit::Tint> tint() const { return m_tint; }
    void setTint(std::optional<Kit::Tint> tint);
    bool isHero() const { return m_hero; }
    bool isHovered() const { return m_hover; }
    // The opacity of the fill now.
    double fillOpacity() const;
    // The colour of symbol and fill.
    QColor tintColor() const;
    // The text's colour: the tint, made readable on the fill over what lies behind.
    QColor textColour() const;
    // The label's font: bold for the hero, caption for a tile.
    QFont labelFont() const;
    QStringList paintedLines() const;
    int paintedLineWidth() const { return textRect(width()).width(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int iconSize() const;
    // The text's area within a button of `width`; its height fits the wrapped text.
    QRect textRect(int width) const;
    void setHover(bool hover);

    QString m_symbol;
    QString m_label;
    std::optional<Kit::Tint> m_tint;
    bool m_hero;
    bool m_hover = false;
};
