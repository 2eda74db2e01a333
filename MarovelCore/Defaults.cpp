/*
 * Keeps the user's settings in a JSON file through a QSettings format of its own, with values
 * given on the command line looked up first and never written. toJson and fromJson convert values
 * in both directions, tagging byte arrays and dates so their types come back; readJson and
 * writeJson connect these to QSettings. One shared instance holds the open QSettings and the
 * argument values under one mutex, and reopen replaces both when Resettable asks. Typed getters
 * read through value() and return their fallback when the stored type does not fit, while setValue
 * and remove write to disk at once and emit changed after the lock is released.
 */
#include "Defaults.h"

#include "Resettable.h"

#include "JsonCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStandardPaths>

#include <functional>

namespace {

// fromJson reads an object as tagged only when the tag is its sole member and holds a string.
const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");

// JSON has no data or date values: they are written as one-member objects tagged
// "$data" (base64) and "$date" (ISO 8601 with milliseconds).
QJsonValue toJson(const QVariant &value)
{
    // Every signed Qt integer type listed here, and UInt, is written as a JSON number through
    // qint64; the two unsigned 64-bit types go through double.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return qint64(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return double(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QByteArray:
        // The bytes "hi", for example, are written as {"$data": "aGk="}.
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{
            {dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    // A string list becomes an array of strings and is read back as a QVariantList; stringList()
    // accepts both.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue::Null;
    // Any other type, QString among them, is written as its toString text.
    default:
        return value.toString();
    }
}

QVariant fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toVariant(); // qlonglong for integers, double otherwise
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromJson(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Only an object with one string member named by a tag becomes bytes or a date; a tagged
        // object with more members stays a map.
        if (object.size() == 1 && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        if (object.size() == 1 && object.value(dateTag).isString())
            return QDateTime::fromString(object.value(dateTag).toString(), Qt::ISODateWithMs);
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        // JSON null gives an invalid QVariant.
        return {};
    }
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(device.readAll(), &error);
    // Text that is not JSON, or a top level that is not an object, makes the read report failure
    // to QSettings.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    // Pretty-printed with a final newline. The write counts as failed unless every byte was
    // written.
    QByteArray bytes = JsonCoding::pretty(object);
    bytes += '\n';
    return device.write(bytes) == bytes.size();
}

QStringList processArguments()
{
    // QCoreApplication::arguments needs an application object. Without one, the arguments are
    // taken from /proc/self/cmdline.
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QStringList arguments;
    if (cmdline.open(QIODevice::ReadOnly)) {
        // Each argument in that file ends with a NUL, so splitting three arguments yields four
        // parts, the last one empty, and that last part is dropped.
        for (const QByteArray &part : cmdline.readAll().split('\0'))
            arguments.append(QString::fromLocal8Bit(part));
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
    }
    return arguments;
}

} // namespace

QSettings::Format Defaults::jsonFormat()
{
    // Registered only on the first call; the function-local static makes every later call return
    // the same format.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

QString Defaults::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Marovel/settings.json");
}

Defaults &Defaults::shared()
{
    // Created on first use and never deleted, so the `this` captured by the Resettable callback
    // stays valid.
    static Defaults *instance = new Defaults;
    return *instance;
}

Defaults::Defaults()
    : m_settings(std::make_unique<QSettings>(filePath(), jsonFormat())),
      m_arguments(parseArguments(processArguments()))
{
    // Given the application thread's affinity when an application exists, rather than that of
    // whichever thread first called shared().
    if (auto *app = QCoreApplication::instance())
        moveToThread(app->thread());
    // A reset reopens the file at its current location and reads the command line again.
    Resettable::add(QStringLiteral("Defaults"), [this] { reopen(); });
}

void Defaults::reopen()
{
    QMutexLocker locker(&m_lock);
    // Pending writes go to the old file before it is replaced.
    m_settings->sync();
    m_settings = std::make_unique<QSettings>(filePath(), jsonFormat());
    m_arguments = parseArguments(processArguments());
}

namespace {

// Walks a command line (program name first) as the argument domain reads it: each
// "-key value" pair goes to `setting`, every other argument to `other`. "--" ends the
// settings: it is dropped, and every argument after it is an "other", even "-key value".
void scanArguments(const QStringList &arguments,
                   const std::function<void(const QString &, const QString &)> &setting,
                   const std::function<void(const QString &)> &other)
{
    // Index 0 is the program name and is never scanned.
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString &flag = arguments[i];
        // Only the first "--" is consumed. Any later one is an ordinary "other" argument.
        if (flag == u"--") {
            ++i;
            break;
        }
        // A flag is "-" followed by a character that is not a dash: "-", "--x" and "x" are not
        // flags.
        const bool isFlag = flag.size() >= 2 && flag[0] == u'-' && flag[1] != u'-';
        // A flag with nothing after it, or followed by "--", goes to `other`: for prog -a --, "-a"
        // is an other and the "--" then ends the settings.
        if (!isFlag || i + 1 >= arguments.size() || arguments[i + 1] == u"--") {
            other(flag);
            continue;
        }
        // The value is taken even when it begins with a dash, so "-offset -3" sets offset to "-3".
        setting(flag.mid(1), arguments[i + 1]);
        ++i;
    }
    for (; i < arguments.size(); ++i)
        other(arguments[i]);
}

} // namespace

QVariantMap Defaults::parseArguments(const QStringList &arguments)
{
    QVariantMap values;
    scanArguments(
        arguments,
        [&](const QString &key, const QString &text) {
            QJsonParseError error;
            // The brackets let a bare scalar parse. "a,b" is not JSON and stays text; "1,2" parses
            // to two items and also stays text.
            const QJsonDocument wrapped =
                QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
            const bool json = error.error == QJsonParseError::NoError
                              && wrapped.array().size() == 1;
            // "-count 3" stores qlonglong 3, "-name "x"" stores x without its quotes, and "-name
            // x" stores the text x.
            values.insert(key, json ? fromJson(wrapped.array().first()) : QVariant(text));
        },
        [](const QString &) {});
    return values;
}

QStringList Defaults::otherArguments(const QStringList &arguments)
{
    QStringList others;
    scanArguments(
        arguments, [](const QString &, const QString &) {},
        [&](const QString &argument) { others << argument; });
    return others;
}

void Defaults::setArgumentDomain(const QVariantMap &values)
{
    QMutexLocker locker(&m_lock);
    // Replaces the whole argument domain. The file is untouched and no changed signal is emitted.
    m_arguments = values;
}

bool Defaults::inArguments(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    return m_arguments.contains(key);
}

bool Defaults::contains(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    return m_arguments.contains(key) || m_settings->contains(key);
}

QVariant Defaults::value(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    // Command-line values shadow the file's, key by key.
    const auto it = m_arguments.constFind(key);
    if (it != m_arguments.constEnd())
        return it.value();
    return m_settings->value(key);
}

QString Defaults::string(const QString &key, const QString &fallback) const
{
    const QVariant v = value(key);
    // A number comes back as its text, so a setting stored as 3 reads as "3"; a Bool or a list
    // gives the fallback.
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toString();
    return fallback;
}

bool Defaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        // Any nonzero number counts as true.
        return v.toDouble() != 0;
    case QMetaType::QString: {
        // Only yes, true, 1, no, false and 0 are recognised, in any letter case; other text gives
        // the fallback.
        const QString text = v.toString().toLower();
        if (text == u"yes" || text == u"true" || text == u"1")
            return true;
        if (text == u"no" || text == u"false" || text == u"0")
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

qint64 Defaults::integer(const QString &key, qint64 fallback) const
{
    bool ok = false;
    // Text such as "42" converts as well; the fallback is returned only when conversion fails.
    const qint64 n = value(key).toLongLong(&ok);
    return ok ? n : fallback;
}

double Defaults::real(const QString &key, double fallback) const
{
    bool ok = false;
    const double n = value(key).toDouble(&ok);
    return ok ? n : fallback;
}

QStringList Defaults::stringList(const QString &key) const
{
    const QVariant v = value(key);
    // A single string is not made into a one-item list.
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return {};
    return v.toStringList();
}

QByteArray Defaults::data(const QString &key) const
{
    const QVariant v = value(key);
    // Only a value decoded from a "$data" object or set as bytes qualifies; base64 given as plain
    // text is not decoded.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QDateTime Defaults::date(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

void Defaults::setValue(const QString &key, const QVariant &newValue)
{
    {
        QMutexLocker locker(&m_lock);
        // Compared with the file only, not the argument domain. The type check keeps Bool true
        // from matching int 1, which QVariant's == can count as equal.
        const bool present = m_settings->contains(key);
        const QVariant old = m_settings->value(key);
        if (present && old.typeId() == newValue.typeId() && old == newValue)
            return;
        m_settings->setValue(key, newValue);
        // Written to disk at once, so other processes see it when they sync.
        m_settings->sync();
    }
    // Emitted after the lock is released, so a slot can call back into Defaults without blocking
    // on the non-recursive mutex.
    emit changed(key);
}

void Defaults::remove(const QString &key)
{
    {
        QMutexLocker locker(&m_lock);
        if (!m_settings->contains(key))
            return;
        m_settings->remove(key);
        m_settings->sync();
    }
    // Emitted only when a key was actually removed, and again outside the lock.
    emit changed(key);
}

void Defaults::sync()
{
    QMutexLocker locker(&m_lock);
    m_settings->sync();
}
