/*
 * Supplies two wait tests that states' readiness checks poll, and joins every area's list of
 * states into the single ordered list the renderer walks.
 */
#include "Shots.h"

#include <QWidget>

namespace Shots {

bool readingSettled(QWidget *root, const QElapsedTimer &since)
{
    if (!since.isValid() || since.elapsed() < 300)
        return false;
    const QWidget *reading = root->findChild<QWidget *>(QStringLiteral("readingRow"));
    // A missing or hidden reading row counts as settled.
    return !reading || !reading->isVisibleTo(root);
}

bool listingTaken(bool listed, QElapsedTimer &since)
{
    if (!listed)
        return false;
    // Only the first call that sees the listing starts the timer; later calls measure from it.
    if (!since.isValid())
        since.start();
    // The view takes the listing on a later turn.
    return since.elapsed() >= 200;
}

QList<Shot> all()
{
    // Windows add their areas here.
    return kitShots() + windowShots() + listShots() + previewShots() + searchShots() + agentShots()
           + barShots() + infoShots() + settingsShots() + actionShots() + actionResultShots()
           + integrationShots() + onboardingShots() + menuShots();
}

} // namespace Shots
