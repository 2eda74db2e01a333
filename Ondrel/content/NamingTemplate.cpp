/*
 * Holds the naming template, its text forms and its persisted store. Each enum value has a raw
 * string, and the ...FromRaw lookups search the all... lists for it. render() joins the base, the
 * formatted date and the extension. encoded() and decode() turn the template into a compact JSON
 * object and back; it is stored under storageKey, with the older include-date flag written beside
 * it. NamingStore keeps the current template under a mutex, persists every set, reloads on a
 * reset, and remembers the last date position other than none.
 */
#include "NamingTemplate.h"

#include "Defaults.h"
#include "GuiThread.h"
#include "Resettable.h"
#include "TextUtil.h"


#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Spaces (any Unicode space separator) and tabs, but not line breaks.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString &text)
{
    return TextUtil::trimmedWhere(text, isSpaceOrTab).toString();
}

template<typename E>
std::optional<E> fromRaw(const QString &raw, const QList<E> &all)
{
    // A linear search; a raw value matching no member, including an empty string, gives nothing.
    for (E value : all) {
        if (NamingTemplate::rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

const QList<NamingTemplate::DatePosition> &NamingTemplate::allDatePositions()
{
    static const QList<DatePosition> all{DatePosition::prefix, DatePosition::suffix, DatePosition::none};
    return all;
}

const QList<NamingTemplate::DateStyle> &NamingTemplate::allDateStyles()
{
    static const QList<DateStyle> all{DateStyle::ymd, DateStyle::ymdCompact, DateStyle::ym};
    return all;
}

const QList<NamingTemplate::Separator> &NamingTemplate::allSeparators()
{
    static const QList<Separator> all{Separator::underscore, Separator::hyphen, Separator::space,
                                      Separator::dot};
    return all;
}

QString NamingTemplate::rawValue(DatePosition value)
{
    switch (value) {
    case DatePosition::prefix: return QStringLiteral("prefix");
    case DatePosition::suffix: return QStringLiteral("suffix");
    case DatePosition::none: return QStringLiteral("none");
    }
    // Reached only for a value outside the enumerators; the empty result matches no raw value.
    return {};
}

QString NamingTemplate::rawValue(DateStyle value)
{
    switch (value) {
    case DateStyle::ymd: return QStringLiteral("ymd");
    case DateStyle::ymdCompact: return QStringLiteral("ymdCompact");
    case DateStyle::ym: return QStringLiteral("ym");
    }
    return {};
}

QString NamingTemplate::rawValue(Separator value)
{
    switch (value) {
    case Separator::underscore: return QStringLiteral("_");
    case Separator::hyphen: return QStringLiteral("-");
    case Separator::space: return QStringLiteral(" ");
    case Separator::dot: return QStringLiteral(".");
    }
    return {};
}

std::optional<NamingTemplate::DatePosition> NamingTemplate::datePositionFromRaw(const QString &raw)
{
    return fromRaw(raw, allDatePositions());
}

std::optional<NamingTemplate::DateStyle> NamingTemplate::dateStyleFromRaw(const QString &raw)
{
    return fromRaw(raw, allDateStyles());
}

std::optional<NamingTemplate::Separator> NamingTemplate::separatorFromRaw(const QString &raw)
{
    return fromRaw(raw, allSeparators());
}

QString NamingTemplate::formattedDate(const QString &date) const
{
    const QString t = trimSpacesAndTabs(date);
    const QStringList parts = t.split(u'-', Qt::SkipEmptyParts);
    // Only a date of at least three dash-separated parts with a four-digit first part is reshaped.
    // For example, "2024-03-07" gives "20240307" for ymdCompact and "2024-03" for ym, while
    // "2024-03" or "20240307" pass unchanged in any style.
    if (parts.size() >= 3 && parts[0].size() == 4 && dateStyle != DateStyle::ymd) {
        if (dateStyle == DateStyle::ymdCompact)
            return parts.join(QString());
        return parts[0] + u'-' + parts[1];
    }
    return t;
}

QString NamingTemplate::render(const QString &base, const QString &date, const QString &ext) const
{
    // ext comes without its dot, and an empty ext adds nothing.
    const QString suffixPart = ext.isEmpty() ? QString() : u'.' + ext;
    const QString b = trimSpacesAndTabs(base);
    // An empty base gives only ".ext", or empty text when there is no extension either.
    if (b.isEmpty())
        return suffixPart;
    if (datePosition == DatePosition::none)
        return b + suffixPart;
    // The date is dropped when it formats to empty. For example, base "Invoice", date "2024-03-07"
    // and ext "pdf" with prefix, ymd and underscore give "2024-03-07_Invoice.pdf".
    const QString d = formattedDate(date);
    if (d.isEmpty())
        return b + suffixPart;
    const QString sep = rawValue(separator);
    if (datePosition == DatePosition::prefix)
        return d + sep + b + suffixPart;
    return b + sep + d + suffixPart;
}

QByteArray NamingTemplate::encoded() const
{
    const QJsonObject object{
        {QStringLiteral("datePosition"), rawValue(datePosition)},
        {QStringLiteral("dateStyle"), rawValue(dateStyle)},
        {QStringLiteral("separator"), rawValue(separator)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<NamingTemplate> NamingTemplate::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A member that is missing or not text reads as "", which no raw value matches.
    const auto text = [&](const char *key) { return object.value(QLatin1String(key)).toString(); };
    const auto position = datePositionFromRaw(text("datePosition"));
    const auto style = dateStyleFromRaw(text("dateStyle"));
    const auto separator = separatorFromRaw(text("separator"));
    if (!position || !style || !separator)
        return std::nullopt;
    return NamingTemplate{*position, *style, *separator};
}

void NamingTemplate::persist() const
{
    Defaults &defaults = Defaults::shared();
    defaults.setValue(storageKey, encoded());
    // The flag is written beside the template, so loadOrMigrate's fallback agrees with it if the
    // template ever fails to decode.
    defaults.setValue(includeDateKey, datePosition != DatePosition::none);
}

NamingTemplate NamingTemplate::loadOrMigrate()
{
    const Defaults &defaults = Defaults::shared();
    // A stored template that decodes wins. Otherwise a stored bool include-date flag gives the
    // default template, with the date dropped when the flag is false. Any other type gives the
    // plain default.
    if (const auto stored = decode(defaults.data(storageKey)))
        return *stored;
    const QVariant flag = defaults.value(includeDateKey);
    if (flag.typeId() == QMetaType::Bool) {
        NamingTemplate legacy;
        if (!flag.toBool())
            legacy.datePosition = DatePosition::none;
        return legacy;
    }
    return {};
}

NamingStore &NamingStore::shared()
{
    // Created once, moved to the GUI thread and registered with Resettable, so a reset reloads it
    // from the settings.
    static NamingStore *instance = [] {
        auto *store = movedToGuiThread(new NamingStore);
        Resettable::add(QStringLiteral("NamingStore"), [store] { store->reload(); });
        return store;
    }();
    return *instance;
}

NamingStore::NamingStore()
    : m_template(NamingTemplate::loadOrMigrate())
{
    // A stored none leaves m_lastDatePosition at its member initialiser.
    if (m_template.datePosition != NamingTemplate::DatePosition::none)
        m_lastDatePosition = m_template.datePosition;
}

NamingTemplate NamingStore::currentTemplate() const
{
    QMutexLocker locker(&m_lock);
    return m_template;
}

void NamingStore::setTemplate(const NamingTemplate &value)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_lock);
        // Compared and swapped under the lock; the signal is sent after the lock is released, so a
        // directly connected slot that calls currentTemplate() does not wait on this lock. The
        // template is persisted even when unchanged.
        changed = value != m_template;
        m_template = value;
    }
    if (value.datePosition != NamingTemplate::DatePosition::none)
        setLastDatePosition(value.datePosition);
    value.persist();
    // Told last, so observers find the settings already written.
    if (changed)
        emit templateChanged();
}

void NamingStore::reload()
{
    const NamingTemplate loaded = NamingTemplate::loadOrMigrate();
    bool changed = false;
    {
        QMutexLocker locker(&m_lock);
        changed = loaded != m_template;
        m_template = loaded;
    }
    // Unlike setTemplate, a loaded none resets the remembered position to prefix rather than
    // keeping the old one.
    setLastDatePosition(loaded.datePosition != NamingTemplate::DatePosition::none
                            ? loaded.datePosition
                            : NamingTemplate::DatePosition::prefix);
    if (changed)
        emit templateChanged();
}

void NamingStore::setLastDatePosition(NamingTemplate::DatePosition value)
{
    // Runs without m_lock, and signals only a real change.
    if (value == m_lastDatePosition)
        return;
    m_lastDatePosition = value;
    emit lastDatePositionChanged();
}
