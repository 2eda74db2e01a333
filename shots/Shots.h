#pragma once

#include "ShotChecks.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The pictures `make shots` renders: one row per state of a window, pane, banner, sheet
// or popover, each drawn in Chinese and English on the light and dark palettes.
namespace Shots {

// What a state's setup may use.
struct Context
{
    QString fixture;     // the fixture folder (see Fixture.h)
    QStringList dataTexts; // texts that come from data (file names), exempt from the
                           // check for untranslated texts
};

struct Shot
{
    QString area;  // sub-folder of the pictures, such as "kit" or "window"
    QString state; // picture name, such as "gallery" or "banner-42"
    // Builds the widget to photograph (a top-level widget; the tool deletes it).
    std::function<QWidget *(const Context &)> setup;
    // True once the widget shows what it should (listings loaded...); waited for, within
    // a bound. Absent: ready at once.
    std::function<bool(QWidget *)> ready = {};
    // The picture's size; a height of 0 takes the widget's own height (bars, banners).
    QSize size = {1280, 800};
    // Faults of the checks this state accepts, each with the reason it is right.
    QList<Checks::Waiver> waivers = {};
};

// True once no pane of `root` is still reading a file's content, `since` (when the state's
// last touches were made) at least a moment ago, so that reading started by them is
// seen: the pictures of one state then agree whichever variant read faster.
bool readingSettled(QWidget *root, const QElapsedTimer &since);

// True once a pane has its listing (`listed`) and the view has had a moment to take it,
// timed from the first call that saw it by `since`: a state's last touches wait for this.
bool listingTaken(bool listed, QElapsedTimer &since);

// Every state, in the order they are rendered. Each area adds its own list here.
QList<Shot> all();

// The lists of the areas.
QList<Shot> kitShots();
QList<Shot> windowShots();
QList<Shot> listShots();
QList<Shot> searchShots();
QList<Shot> previewShots();
QList<Shot> agentShots();
QList<Shot> barShots();
QList<Shot> infoShots();
QList<Shot> integrationShots();
QList<Shot> settingsShots();
QList<Shot> actionShots();
QList<Shot> actionResultShots();
QList<Shot> onboardingShots();
QList<Shot> menuShots();

} // namespace Shots
