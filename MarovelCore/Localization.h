#pragma once

#include "Format.h"
#include "StringsTable.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// Marks a text as a localisation key where it is looked up later rather than at once
// (tables of messages). The tests find every key by this mark and by the calls of L.
constexpr const char *LKey(const char *key)
{
    return key;
}

// A number that also picks the plural variant of the text it is formatted into:
// L("已复制 %lld 项", Count(n)) reads "Copied 1 item" or "Copied 2 items".
struct Count
{
    template<typename T>
        requires std::is_integral_v<T>
    explicit Count(T n) : value(qlonglong(n))
    {
    }
    qlonglong value;
};

// Interface language and string table, shared by the whole process. Keys are the zh-Hans
// texts themselves; other languages come from "<lang>.lproj/Localizable.strings".
class Loc : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    static inline const QString overrideKey = QStringLiteral("appLanguageOverride");
    static inline const QString appleLanguagesKey = QStringLiteral("AppleLanguages");
    static inline const QString sourceLanguage = QStringLiteral("zh-Hans");
    static const QStringList &supported();

    static Loc &shared();

    QString language() const;
    QString string(const QString &key) const;
    // With a count, a text with plural variants takes the one for the count's category.
    QString string(const QString &key, const FormatArgs &args,
                   std::optional<qlonglong> count = std::nullopt) const;

    // The plural category ("one", "other", ...) of `count` in `language`.
    static QString pluralCategory(const QString &language, qlonglong count);
    // A count as the interface language writes it, digits grouped ("20,000").
    QString number(qlonglong count) const;

    // The user's choice when it names a supported language, else none.
    std::optional<QString> override() const;
    void setOverride(const std::optional<QString> &language);
    // Re-reads the language and its table; the revision goes up by one.
    void refresh();
    int revision() const { return m_revision; }

    static QString resolve();
    static QString resolveSystem();
    static QString resolveSystem(const QStringList &preferredLanguages);
    static StringsTable::Table loadTable(const QString &language);
    static std::optional<QString> resourceURL(const QString &language);

signals:
    void revisionChanged(int revision);

private:
    Loc();
    void bumpRevision();

    mutable QMutex m_lock;
    QString m_language;
    StringsTable::Table m_table;
    int m_revision = 0;
};

// The localised text of `key`, formatted with `args` when any are given.
inline QString L(const QString &key)
{
    return Loc::shared().string(key);
}

namespace LocDetail {

template<typename T>
FormatArg arg(const T &value)
{
    return Format::arg(value);
}
inline FormatArg arg(const Count &marked)
{
    return Loc::shared().number(marked.value);
}

template<typename T>
std::optional<qlonglong> count(const T &)
{
    return std::nullopt;
}
inline std::optional<qlonglong> count(const Count &marked)
{
    return marked.value;
}

} // namespace LocDetail

// The first Count among the arguments picks the plural variant.
template<typename... Args>
QString L(const QString &key, const Args &...args)
{
    std::optional<qlonglong> count;
    ((count = count ? count : LocDetail::count(args)), ...);
    return Loc::shared().string(key, FormatArgs{LocDetail::arg(args)...}, count);
}

inline QString L(const char *key)
{
    return L(QString::fromUtf8(key));
}

template<typename... Args>
QString L(const char *key, const Args &...args)
{
    return L(QString::fromUtf8(key), args...);
}
