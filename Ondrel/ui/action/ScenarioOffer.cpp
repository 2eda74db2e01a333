/*
 * Builds a file's offer from its detection match: the suggested name comes from the current naming
 * template with the file's own extension, and the filing label changes when a rename comes with
 * it.
 */
#include "ScenarioOffer.h"

#include "FileNames.h"
#include "Localization.h"
#include "NamingTemplate.h"

ScenarioOffer ScenarioOffer::make(const ScenarioMatch &match, const QString &fileName)
{
    ScenarioOffer offer;
    offer.kindText = ScenarioKinds::rawValue(match.kind);
    offer.sensitive = match.sensitive;
    if (match.renameReady) {
        offer.suggested = NamingStore::shared().currentTemplate().render(
            match.base, match.datePrefix, FileNames::extension(fileName));
        // Compares the whole name, extension included, and case counts.
        offer.alreadyRight = *offer.suggested == fileName;
    }
    if (match.filingReady && match.folderHint) {
        if (match.renameReady) {
            offer.filingLabel = L("改名并归入「%@」", *match.folderHint);
            offer.filingFinalName = *offer.suggested;
        } else {
            offer.filingLabel = L("归入「%@」", *match.folderHint);
        }
    }
    return offer;
}
