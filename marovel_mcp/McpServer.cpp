#include "McpServer.h"

#include "AppVersion.h"
#include "JsonCoding.h"
#include "JsonScan.h"
#include "McpError.h"
#include "StdioChannel.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>

namespace {

const QString protocolVersion = QStringLiteral("2024-11-05");
const QString serverName = QStringLiteral("Marovel");
const QString serverVersion = Marovel::appVersion();
// JSON-RPC's code for a request object that is not a valid request.
constexpr int invalidRequestCode = -32600;
const QString methodNotText = QStringLiteral("Invalid Request: the method must be a string");
const QString unencodable = QStringLiteral("The reply could not be encoded");

// The reply line: the envelope's members in key order, compact, with the id in the text
// the client wrote; nothing when the text would not be one line of valid UTF-8 (a reply
// the client cannot read must never go out).
std::optional<QByteArray> encode(const QByteArray &idText, const QString &member,
                                 const QJsonObject &value)
{
    try {
        const QByteArray valueText = JsonCoding::compact(value);
        QByteArray text = member == u"error"
                              ? "{\"error\":" + valueText + ",\"id\":" + idText + ",\"jsonrpc\":\"2.0\"}"
                              : "{\"id\":" + idText + ",\"jsonrpc\":\"2.0\",\"result\":" + valueText + "}";
        if (text.contains('\n') || QString::fromUtf8(text).toUtf8() != text)
            return std::nullopt;
        text += '\n';
        return text;
    } catch (const std::exception &) {
        return std::nullopt; // out of memory for a huge reply
    }
}

bool isUtf8(const QByteArray &text)
{
    return QByteArrayView(text).isValidUtf8();
}

// Whether the scanned member of `text` at `span` is there and holds a string.
bool isString(const QByteArray &text, const std::optional<JsonScan::Span> &span)
{
    return span && text.at(span->start) == '"';
}

} // namespace

int McpServer::run(int input, int output) const
{
    LineReader reader(input);
    while (const auto line = reader.next()) {
        const auto reply = line->overlong ? refuseOverlong(line->text) : handle(line->text);
        if (!reply)
            continue;
        if (const int error = writeFully(output, *reply))
            return error == EPIPE ? 0 : 1; // nobody reads our replies any more
    }
    return 0;
}

std::optional<QByteArray> McpServer::handle(const QByteArray &line) const
{
    // The id goes back in exactly the text the client wrote (integers beyond 2^53, 1.0,
    // any string), so it is taken from the line itself. The rest is parsed with the id
    // replaced by null, so a request whose id no parser could hold (1e400) is still
    // answered.
    const auto idSpan = JsonScan::memberSpan(line, QLatin1StringView("id"));
    QByteArray parsed = line;
    if (idSpan)
        parsed.replace(idSpan->start, idSpan->length, "null");
    QJsonParseError parseError;
    // Qt refuses documents nested deeper than its limit, so nothing here recurses unbounded.
    const QJsonDocument document = QJsonDocument::fromJson(parsed, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Valid JSON that Qt cannot hold (a number beyond a double's range, nesting deeper
        // than Qt allows) is still a request the client waits for. Text that is not UTF-8
        // is not JSON, and the scan found an id only in a complete object.
        const auto methodSpan = JsonScan::memberSpan(line, QLatin1StringView("method"));
        if (!idSpan || !methodSpan || !isUtf8(line))
            return std::nullopt;
        if (!isString(line, methodSpan))
            return errorLine(replyId(line, *idSpan), methodNotText, invalidRequestCode);
        return errorLine(replyId(line, *idSpan),
                         QStringLiteral("The request could not be read: ") + parseError.errorString());
    }
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject request = document.object();
    const QJsonValue method = request.value(QStringLiteral("method"));
    // Without a method it is no request (a client's reply has none); without an id it is a
    // notification: neither is answered.
    if (method.isUndefined() || !request.contains(QStringLiteral("id")))
        return std::nullopt;
    QByteArray id = idSpan ? replyId(line, *idSpan)
                           : JsonCoding::compact(request.value(QStringLiteral("id")));
    if (!isUtf8(id))
        id = "null"; // no reply may carry bytes that are not UTF-8; the client still hears back
    if (!method.isString())
        return errorLine(id, methodNotText, invalidRequestCode); // the client waits for an answer
    try {
        if (const auto result = respond(method.toString(), request))
            return resultLine(id, *result);
        return errorLine(id, QStringLiteral("Unsupported method: ") + method.toString());
    } catch (const MarovelError &error) {
        return errorLine(id, error.description());
    } catch (const std::exception &error) {
        // Anything else that goes wrong in one request stays inside that request.
        return errorLine(id, QString::fromLocal8Bit(error.what()));
    }
}

std::optional<QByteArray> McpServer::refuseOverlong(const QByteArray &head)
{
    // The id and method are taken from the head only; the rest of the line was never read.
    const auto idSpan = JsonScan::leadingMemberSpan(head, QLatin1StringView("id"));
    const auto methodSpan = JsonScan::leadingMemberSpan(head, QLatin1StringView("method"));
    if (!idSpan || !methodSpan)
        return std::nullopt;
    if (!isString(head, methodSpan))
        return errorLine(replyId(head, *idSpan), methodNotText, invalidRequestCode);
    const QString message = QStringLiteral("Request too large: lines over %1 MiB are not read")
                                .arg(LineReader::defaultMaxLength / (1024 * 1024));
    return errorLine(replyId(head, *idSpan), message);
}

QByteArray McpServer::replyId(const QByteArray &line, JsonScan::Span span)
{
    const QByteArray id = JsonScan::withoutSpace(line.mid(span.start, span.length));
    // No reply may carry bytes that are not UTF-8; the client still hears back.
    return isUtf8(id) ? id : QByteArrayLiteral("null");
}

std::optional<QJsonObject> McpServer::respond(const QString &method,
                                              const QJsonObject &request) const
{
    if (method == u"initialize") {
        return QJsonObject{
            {"protocolVersion", protocolVersion},
            {"capabilities", QJsonObject{{"tools", QJsonObject()}}},
            {"serverInfo", QJsonObject{{"name", serverName}, {"version", serverVersion}}}};
    }
    if (method == u"tools/list")
        return QJsonObject{{"tools", m_tools.table()}};
    if (method == u"tools/call") {
        const QJsonObject params = request.value(QStringLiteral("params")).toObject();
        const QString name = need(params, QStringLiteral("name"));
        return m_tools.invoke(name, params.value(QStringLiteral("arguments")).toObject());
    }
    if (method == u"ping")
        return QJsonObject();
    return std::nullopt;
}

QByteArray McpServer::resultLine(const QByteArray &id, const QJsonObject &result)
{
    if (const auto text = encode(id, QStringLiteral("result"), result))
        return *text;
    return errorLine(id, unencodable);
}

QByteArray McpServer::errorLine(const QByteArray &id, const QString &message, int code)
{
    const QJsonObject error{{"code", code}, {"message", message}};
    if (const auto text = encode(id, QStringLiteral("error"), error))
        return *text;
    if (message != unencodable)
        return errorLine(id, unencodable);
    // Not even the id could be written: the client still gets an answer in its turn.
    return QByteArrayLiteral(R"({"error":{"code":-32000,"message":"The reply could not be )"
                             R"(encoded"},"id":null,"jsonrpc":"2.0"})"
                             "\n");
}
