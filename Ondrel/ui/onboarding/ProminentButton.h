#pragma once

#include <QPushButton>

// The one emphasised button of a sheet or banner: filled with the onboarding's cobalt, white
// text, rounded; while disabled, a neutral fill with the palette's disabled text, as other
// disabled buttons. An icon, when set, leads the text. Large adds
// height for a sheet's main action.
class ProminentButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ProminentButton(QWidget *parent = nullptr);

    void setLarge(bool large);
    // The colours it paints with in its current state.
    QColor fillColour() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_large = false;
};
