/*
 * Keeps the process-wide interface language and its string table. The language comes from a stored
 * override, else from the system's preferred languages, and its table from
 * "<lang>.lproj/Localizable.strings", which is looked for relative to the executable. The mutex
 * guards the language and the table, which refresh swaps together; readers copy them under it.
 * Each refresh raises the revision on the object's own thread, so revisionChanged is emitted
 * there. The source language loads an empty table, so its keys stand as their own text.
 */
#include "Localization.h"

#include "Defaults.h"
#include "Resettable.h"
#include "StringsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QThread>

namespace {

// The real file of the running executable, with symbolic links resolved.
QString executablePath()
{
    // On Linux the /proc link names the real executable. When that link cannot be read, the first
    // argument is resolved instead, which needs a QCoreApplication to exist.
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!target.isEmpty())
        return target;
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments()
                                                          : QStringList();
    return args.isEmpty() ? QString() : QFileInfo(args.first()).canonicalFilePath();
}

} // namespace

const QStringList &Loc::supported()
{
    static const QStringList languages{QStringLiteral("zh-Hans"), QStringLiteral("en")};
    return languages;
}

Loc &Loc::shared()
{
    // Never destroyed: texts may be asked for while other statics are torn down.
    static Loc *instance = [] {
        // Never deleted, and created on first use, so the Resettable callback always finds it
        // alive.
        auto *loc = new Loc;
        // The language follows the settings read afresh (registered after them).
        Resettable::add(QStringLiteral("Loc"), [loc] {
            // A reset only reloads when the resolved language really changed; otherwise the
            // revision stays as it is.
            if (resolve() != loc->language())
                loc->refresh();
        });
        return loc;
    }();
    return *instance;
}

Loc::Loc()
{
    // Moved to the application's thread so the queued bumpRevision from refresh runs there.
    // Without an application it stays on the thread that first asked for it.
    if (auto *app = QCoreApplication::instance())
        moveToThread(app->thread());
    m_language = resolve();
    m_table = loadTable(m_language);
}

QString Loc::language() const
{
    QMutexLocker locker(&m_lock);
    return m_language;
}

QString Loc::number(qlonglong count) const
{
    return QLocale(language() == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("zh_CN"))
        .toString(count);
}

QString Loc::string(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    // A key missing from the table is shown as itself, which is how the zh-Hans source language
    // reads with its empty table.
    return m_table.texts.value(key, key);
}

QString Loc::string(const QString &key, const FormatArgs &args, std::optional<qlonglong> count) const
{
    QString format;
    {
        QMutexLocker locker(&m_lock);
        // Without a count the "other" variant is asked for. In "en" a count of 1 or -1 picks "one"
        // and 2 picks "other"; in zh-Hans every count picks "other".
        const QString category = count ? pluralCategory(m_language, *count) : QStringLiteral("other");
        format = m_table.text(key, category).value_or(key);
    }
    if (args.isEmpty())
        return format;
    // A translation that takes other arguments than its key would misplace or miss
    // arguments: the key's own format is used instead.
    if (format != key && Format::signature(format) != Format::signature(key))
        format = key;
    return Format::apply(format, args);
}

std::optional<QString> Loc::override() const
{
    const QString stored = Defaults::shared().string(overrideKey);
    if (supported().contains(stored))
        return stored;
    return std::nullopt;
}

void Loc::setOverride(const std::optional<QString> &language)
{
    Defaults &defaults = Defaults::shared();
    if (language && supported().contains(*language)) {
        defaults.setValue(overrideKey, *language);
        // The list-valued AppleLanguages entry is set and removed together with the override, so
        // both always name the same language.
        defaults.setValue(appleLanguagesKey, QVariantList{*language});
    } else {
        defaults.remove(overrideKey);
        defaults.remove(appleLanguagesKey);
    }
    refresh();
}

void Loc::refresh()
{
    const QString language = resolve();
    // The table is read from disk outside the lock, so readers wait only for the swap.
    StringsTable::Table table = loadTable(language);
    {
        QMutexLocker locker(&m_lock);
        m_language = language;
        m_table = std::move(table);
    }
    auto *app = QCoreApplication::instance();
    // Emitted at once on the object's own thread, or when no application exists; otherwise queued,
    // so listeners hear it on the object's thread.
    if (!app || QThread::currentThread() == thread())
        bumpRevision();
    else
        QMetaObject::invokeMethod(this, &Loc::bumpRevision, Qt::QueuedConnection);
}

void Loc::bumpRevision()
{
    ++m_revision;
    emit revisionChanged(m_revision);
}

QString Loc::resolve()
{
    const QString stored = Defaults::shared().string(overrideKey);
    if (supported().contains(stored))
        return stored;
    return resolveSystem();
}

QString Loc::resolveSystem()
{
    return resolveSystem(QLocale::system().uiLanguages());
}

QString Loc::resolveSystem(const QStringList &preferredLanguages)
{
    for (const QString &language : preferredLanguages) {
        const QString lower = language.toLower();
        // The first entry starting with zh or en decides, whatever its region or script follows.
        // "zh-TW" also gives zh-Hans, and "de, en-GB" gives en; a list with neither falls back to
        // en.
        if (lower.startsWith(u"zh"))
            return QStringLiteral("zh-Hans");
        if (lower.startsWith(u"en"))
            return QStringLiteral("en");
    }
    return QStringLiteral("en");
}

QString Loc::pluralCategory(const QString &language, qlonglong count)
{
    // Chinese has one form for every number; English sets 1 apart.
    if (language.startsWith(u"en") && (count == 1 || count == -1))
        return QStringLiteral("one");
    return QStringLiteral("other");
}

StringsTable::Table Loc::loadTable(const QString &language)
{
    if (language == sourceLanguage)
        return {};
    const auto path = resourceURL(language);
    if (!path)
        return {};
    // A missing or unreadable file gives an empty table, so every key shows as itself.
    return StringsTable::load(*path).value_or(StringsTable::Table{});
}

std::optional<QString> Loc::resourceURL(const QString &language)
{
    const QString exe = executablePath();
    if (exe.isEmpty())
        return std::nullopt;
    const QString relative = language + QStringLiteral(".lproj/Localizable.strings");
    const QDir dir = QFileInfo(exe).absoluteDir();
    // The installed layout (bin/ and libexec/marovel/ beside share/marovel/), which the
    // build tree mirrors; then the folder of the executable itself.
    const QStringList candidates{
        dir.filePath(QStringLiteral("../share/marovel/") + relative),
        dir.filePath(QStringLiteral("../../share/marovel/") + relative),
        dir.filePath(relative),
    };
    for (const QString &candidate : candidates) {
        // The first candidate that is a regular file wins, returned with its ".." parts cleaned
        // out.
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}
