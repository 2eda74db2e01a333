/*
 * Writes JSON values in a fixed byte form, and reads dates and object members strictly. The
 * private write walks a value recursively, sorting object keys and passing strings and numbers to
 * writeString and writeNumber. The pretty and compact forms differ only in the newline lambda and
 * the key separator. Reading goes through parse for the whole document and then Reader, which
 * holds one object and a context text and turns each missing or mistyped member into a
 * DecodingError naming both.
 */
#include "JsonCoding.h"

#include "CoreError.h"
#include "Localization.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

void writeString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void writeNumber(QByteArray &out, const QJsonValue &value)
{
    const QVariant v = value.toVariant();
    // Values that Qt holds as integers are written exactly as integers; everything else goes
    // through double.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        out += QByteArray::number(v.toLongLong());
        return;
    }
    const double d = value.toDouble();
    // JSON has no form for NaN or infinity, so they are written as null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Shortest round-trip digits; a whole double such as 3.0 gives "3", which the next step turns
    // into "3.0".
    QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    // Keep a floating-point value recognisable as such when read back.
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    out += text;
}

// Sorts with QString's operator<, that is by UTF-16 code units, so the output does not depend on
// the order in which members were inserted.
QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

void write(QByteArray &out, const QJsonValue &value, bool pretty, int depth)
{
    // In the pretty form this writes a line break plus two spaces per level; the compact form gets
    // nothing.
    const auto newline = [&](int level) {
        if (pretty) {
            out += '\n';
            out += QByteArray(level * 2, ' ');
        }
    };
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString());
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out += '[';
        // Empty containers are written as "[]" and "{}" with no line break inside, in both forms.
        if (array.isEmpty()) {
            out += ']';
            break;
        }
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            newline(depth + 1);
            write(out, array.at(i), pretty, depth + 1);
        }
        // Pretty output of {"a":[true]} puts "{" at column zero, "a" : [ indented two spaces, true
        // indented four, "]" at two and "}" at zero, each on its own line.
        newline(depth);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        out += '{';
        if (object.isEmpty()) {
            out += '}';
            break;
        }
        bool first = true;
        for (const QString &key : sortedKeys(object)) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            writeString(out, key);
            out += pretty ? " : " : ":";
            write(out, object.value(key), pretty, depth + 1);
        }
        newline(depth);
        out += '}';
        break;
    }
    }
}

QString typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("array");
    case QJsonValue::Object: return QStringLiteral("object");
    // QJsonValue::Undefined, the value of a missing member, falls here.
    default: return QStringLiteral("undefined");
    }
}

} // namespace

namespace JsonCoding {

QByteArray pretty(const QJsonValue &value)
{
    QByteArray out;
    write(out, value, true, 0);
    return out;
}

QByteArray compact(const QJsonValue &value)
{
    QByteArray out;
    write(out, value, false, 0);
    return out;
}

QString dateText(const QDateTime &date)
{
    // The conversion to UTC comes first so the text is always UTC; the pattern has no
    // milliseconds, so they are dropped.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Checks the calendar and clock ranges that the pattern cannot: month 13, day 31 of a 30-day
    // month or second 60 all fail.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(7);
    int offset = 0;
    if (zone != u"Z") {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Example "+02:30" gives 9000 seconds, so a local 10:05:09 becomes 07:35:09 UTC.
        offset = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

QJsonValue parse(const QByteArray &bytes, const QString &source)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(L("“%@”不是有效的 JSON：%@", source, error.errorString()));
    // An array document is returned as an array; any other parsed document is returned as its
    // object.
    if (document.isArray())
        return document.array();
    return document.object();
}

Reader::Reader(const QJsonValue &value, const QString &context) : m_context(context)
{
    // Only an object is accepted; the context then names the document in every later error.
    if (!value.isObject())
        throw DecodingError(
            L("“%@”的数据格式不正确：应为对象，实为 %@", context, typeName(value)));
    m_object = value.toObject();
}

void Reader::fail(const QString &key, const QString &problem) const
{
    throw DecodingError(L("“%@”的数据格式不正确：键“%@”%@", m_context, key, problem));
}

QJsonValue Reader::required(const QString &key) const
{
    const auto it = m_object.constFind(key);
    // fail never returns, so the value below is read only for a key that is present.
    if (it == m_object.constEnd())
        fail(key, L("缺失"));
    return it.value();
}

QString Reader::string(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isString())
        fail(key, L("应为文本"));
    return v.toString();
}

bool Reader::isAbsent(const QString &key) const
{
    // value() of a missing key is Undefined, so a missing member and an explicit null are treated
    // alike; a present value of another type still reaches the strict getter and throws.
    const QJsonValue v = m_object.value(key);
    return v.isUndefined() || v.isNull();
}

std::optional<QString> Reader::optionalString(const QString &key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return string(key);
}

qint64 Reader::integer(const QString &key) const
{
    const QJsonValue v = required(key);
    const double d = v.toDouble();
    // Requires a JSON number that is whole and at most 9.007199254740992e15 in magnitude: 3
    // passes, while 3.5 and "3" fail.
    if (!v.isDouble() || d != std::trunc(d) || std::abs(d) > 9.007199254740992e15)
        fail(key, L("应为整数"));
    return v.toInteger(qint64(d));
}

std::optional<qint64> Reader::optionalInteger(const QString &key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return integer(key);
}

QDateTime Reader::date(const QString &key) const
{
    const QJsonValue v = required(key);
    // A non-string fails with the same message as an unparsable text.
    const auto parsed = v.isString() ? parseDate(v.toString()) : std::nullopt;
    if (!parsed)
        fail(key, L("应为 ISO 8601 日期"));
    return *parsed;
}

std::optional<QDateTime> Reader::optionalDate(const QString &key) const
{
    if (isAbsent(key))
        return std::nullopt;
    return date(key);
}

QJsonArray Reader::array(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isArray())
        fail(key, L("应为数组"));
    return v.toArray();
}

QJsonValue Reader::value(const QString &key) const
{
    return required(key);
}

// The counterpart of the constructor for a value that must be an array, such as a document whose
// top level is a list.
QJsonArray Reader::arrayValue(const QJsonValue &value, const QString &context)
{
    if (!value.isArray())
        throw DecodingError(
            L("“%@”的数据格式不正确：应为数组，实为 %@", context, typeName(value)));
    return value.toArray();
}

} // namespace JsonCoding
