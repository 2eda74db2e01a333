#include "NameKeeping.h"

#include "Localization.h"
#include "NameReading.h"
#include "ScenarioDetector.h"

namespace NameKeeping {

namespace {

// The words the kinds fall back on when the text gave nothing better, in the interface
// language, as their names write them.
bool isKindLabel(const QString &part)
{
    static const char *const labels[] = {LKey("发票"),   LKey("截图"), LKey("合同协议"), LKey("行程"),
                                         LKey("行程单"), LKey("银行"), LKey("对账单"),   LKey("付款"),
                                         LKey("凭证"),   LKey("证件")};
    if (part == u"paper")
        return true;
    for (const char *label : labels) {
        if (part == ScenarioDetector::slug(L(label)))
            return true;
    }
    return false;
}

// The base with more parts after it, each made file-name-safe.
QString extended(const QString &base, const QStringList &parts)
{
    QStringList kept;
    if (!base.isEmpty())
        kept << base;
    for (const QString &part : parts) {
        const QString safe = ScenarioDetector::slug(part);
        if (!safe.isEmpty())
            kept << safe;
    }
    return kept.join(u'_');
}

} // namespace

bool isGenericBase(const QString &base)
{
    for (const QString &part : base.split(u'_', Qt::SkipEmptyParts)) {
        if (!isKindLabel(part) && !NameReading::isGenericWord(part))
            return false;
    }
    return true;
}

ScenarioMatch keepWhatTheNameSays(ScenarioMatch m, const QString &fileName)
{
    if (m.kind == ScenarioKind::unknown || !m.renameReady || m.base.isEmpty())
        return m;
    const NameReading::Reading old = NameReading::read(fileName);
    if (isGenericBase(m.base)) {
        if (!old.words.isEmpty()) {
            // The name has words the rules could not find: with its date already there,
            // nothing better can be built; else its words go before the kind.
            if (!old.date.isEmpty() || m.datePrefix.isEmpty()) {
                m.renameReady = false;
                m.nameKept = true;
                return m;
            }
            m.base = extended(ScenarioDetector::slug(old.kept.join(u'_')), {m.base});
            return m;
        }
        if (m.kind == ScenarioKind::screenshot)
            m.base = extended(m.base, {old.time});
    }
    QStringList missing;
    for (const QString &identifier : old.identifiers + QStringList{old.app}) {
        if (!identifier.isEmpty() && !NameReading::holdsIdentifier(m.base, identifier))
            missing << identifier;
    }
    if (!missing.isEmpty())
        m.base = extended(m.base, missing);
    return m;
}

} // namespace NameKeeping
