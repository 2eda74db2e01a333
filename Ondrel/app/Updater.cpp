/*
 * Holds two parts. UpdateFeed finds the config file, reads an RSS feed and compares version
 * strings; Updater fetches that feed with QNetworkAccessManager. In a check, check() starts the
 * request, the reply's metaDataChanged and readyRead handlers fill m_body and enforce
 * maxFeedBytes, and finish() turns the flags m_cancelled, m_tooBig and m_timedOut and the reply's
 * status into one end state. A single-shot timer aborts the reply after m_timeoutMs. Every outcome
 * passes through setState, so each check ends with one stateChanged.
 */
#include "Updater.h"

#include "Localization.h"
#include "ReplyAbort.h"
#include "Resettable.h"
#include "SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>

namespace UpdateFeed {

namespace {

struct Version
{
    QList<qulonglong> numbers;
    QString suffix;
};

Version split(const QString &text)
{
    // An optional leading whitespace and "v", dotted digits, then anything else as the suffix:
    // "v2.10-rc1" gives [2, 10] and "-rc1".
    static const QRegularExpression numbers(QStringLiteral("^\\s*v?([0-9]+(?:\\.[0-9]+)*)(.*)$"));
    const QRegularExpressionMatch match = numbers.match(text);
    Version version;
    // Text without leading digits has no numbers at all, so "beta" is just the suffix "beta".
    if (!match.hasMatch()) {
        version.suffix = text.trimmed();
        return version;
    }
    for (const QString &part : match.captured(1).split(u'.'))
        version.numbers << part.toULongLong();
    version.suffix = match.captured(2).trimmed();
    // Trailing zeros are dropped, so "1.0" and "1.0.0" both become [1] and compare equal.
    while (!version.numbers.isEmpty() && version.numbers.constLast() == 0)
        version.numbers.removeLast();
    return version;
}

} // namespace

QUrl urlFromConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing file key, a non-object or unparsable JSON gives an empty string, which fails the
    // check below.
    const QString address = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("feedURL")).toString();
    const QUrl url(address.trimmed());
    return url.isValid() && !url.isRelative() ? url : QUrl();
}

QUrl configuredUrl()
{
    const QDir dir(QCoreApplication::applicationDirPath());
    // The first candidate that exists as a file decides, even when it names no feed.
    for (const QString &candidate : {QStringLiteral("../share/marovel/update.json"),
                                     QStringLiteral("../../share/marovel/update.json")}) {
        if (QFileInfo(dir.filePath(candidate)).isFile())
            return urlFromConfig(dir.filePath(candidate));
    }
    return {};
}

int compareVersions(const QString &a, const QString &b)
{
    const Version left = split(a);
    const Version right = split(b);
    // Walks the longer list; a part missing on one side counts as 0.
    const qsizetype count = std::max(left.numbers.size(), right.numbers.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong l = left.numbers.value(i, 0);
        const qulonglong r = right.numbers.value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    // With equal numbers the suffix decides: "0.7" beats "0.7-beta", and two suffixes compare as
    // strings, so "-alpha" comes before "-beta".
    if (left.suffix == right.suffix)
        return 0;
    if (left.suffix.isEmpty())
        return 1;
    if (right.suffix.isEmpty())
        return -1;
    return left.suffix < right.suffix ? -1 : 1;
}

QUrl safePage(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}

std::optional<UpdateRelease> parse(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    std::optional<UpdateRelease> best;
    QString channelLink;
    bool sawRss = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // The root element is only noted; a document without it is rejected at the end even if it
        // had items.
        if (reader.name() == QLatin1String("rss")) {
            sawRss = true;
            continue;
        }
        // The latest namespace-free link met outside any item serves as the fallback page for
        // items without one.
        if (reader.name() == QLatin1String("link") && reader.namespaceUri().isEmpty()) {
            channelLink = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            continue;
        }
        if (reader.name() != QLatin1String("item"))
            continue;
        UpdateRelease item;
        QString shortVersion;
        QString buildVersion;
        QString link;
        // Reads the item up to its own end element, so its children never reach the outer loop.
        while (!reader.atEnd() && !(reader.isEndElement() && reader.name() == QLatin1String("item"))) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            const bool namespaced = !reader.namespaceUri().isEmpty();
            const auto name = reader.name();
            if (name == QLatin1String("enclosure")) {
                // Only namespaced attributes count, and the first of each kind wins; a version
                // element later in the item still overwrites it.
                for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                    if (attribute.namespaceUri().isEmpty())
                        continue;
                    if (attribute.name() == QLatin1String("shortVersionString") && shortVersion.isEmpty())
                        shortVersion = attribute.value().toString();
                    else if (attribute.name() == QLatin1String("version") && buildVersion.isEmpty())
                        buildVersion = attribute.value().toString();
                }
                continue;
            }
            // readElementText consumes the element through its end and flattens nested elements
            // into the text.
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (namespaced && name == QLatin1String("shortVersionString"))
                shortVersion = text;
            else if (namespaced && name == QLatin1String("version"))
                buildVersion = text;
            else if (!namespaced && name == QLatin1String("title"))
                item.title = text;
            else if (!namespaced && name == QLatin1String("description"))
                item.notes = text;
            else if (!namespaced && name == QLatin1String("link"))
                link = text;
        }
        // The short version is preferred, and the build version is used only when it is missing.
        item.version = !shortVersion.isEmpty() ? shortVersion : buildVersion;
        item.page = safePage(link.isEmpty() ? channelLink : link);
        // Items without any version are skipped; an item with an equal version keeps the earlier
        // one.
        if (!item.version.isEmpty() && (!best || compareVersions(item.version, best->version) > 0))
            best = item;
    }
    // A reader error anywhere discards even a release already found.
    if (reader.hasError() || !sawRss)
        return std::nullopt;
    return best;
}

} // namespace UpdateFeed

Updater &Updater::shared()
{
    // Built once, parented to qApp so it lives as long as the application.
    static Updater *updater = [] {
        auto *made = new Updater(UpdateFeed::configuredUrl(), QCoreApplication::applicationVersion(), qApp);
        Resettable::add(QStringLiteral("Updater"), [made] { made->startOver(); });
        return made;
    }();
    return *updater;
}

void Updater::startOver()
{
    cancel();
    m_release = {};
    m_failure.clear();
    // Unlike a new check, this also restores the default timeout.
    m_timeoutMs = defaultTimeoutMs;
    setState(State::idle);
}

Updater::Updater(const QUrl &feed, const QString &currentVersion, QObject *parent)
    : QObject(parent), m_feed(feed), m_current(currentVersion)
{
}

void Updater::check()
{
    // Tested before the running check, so without a feed each call reports noFeed again.
    if (m_feed.isEmpty()) {
        setState(State::noFeed);
        return;
    }
    if (m_state == State::checking)
        return;
    // The manager and timer are made on the first check and reused afterwards.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // A reply that failed meanwhile reports its own failure.
            m_timedOut = m_reply && ReplyAbort::abortRunning(m_reply);
        });
    }
    // Every per-check flag and the last outcome are cleared before the new request.
    m_body.clear();
    m_tooBig = false;
    m_timedOut = false;
    m_cancelled = false;
    m_release = {};
    m_failure.clear();
    QNetworkRequest request(m_feed);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // An early refusal by declared length; a missing header reads as 0 and passes to the
        // readyRead check.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxFeedBytes) {
            m_tooBig = true;
            ReplyAbort::abortRunning(reply);
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (!reply->isOpen()) // ended above: Qt still tells of the data it had
            return;
        m_body += reply->readAll();
        // The running total catches bodies whose length was not declared.
        if (m_body.size() > maxFeedBytes) {
            m_tooBig = true;
            ReplyAbort::abortRunning(reply);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    // The timeout is read here, so setTimeout applies from the next check on.
    m_timer->start(m_timeoutMs);
    setState(State::checking);
}

void Updater::cancel()
{
    if (m_state != State::checking || !m_reply)
        return;
    m_cancelled = true;
    m_reply->abort(); // finishes the reply, which reports the cancelled check
}

void Updater::finish(QNetworkReply *reply)
{
    // Stopped first so the timer cannot abort a later check's reply; deleteLater because this runs
    // inside the reply's own signal.
    m_timer->stop();
    reply->deleteLater();
    // The causes are checked in order: cancel, size, timeout, connection error, HTTP status, then
    // the content.
    if (m_cancelled) {
        m_body.clear();
        return setState(State::idle);
    }
    if (m_tooBig)
        return fail(L("更新源的内容超过 1 MiB，已拒绝。"));
    if (m_timedOut)
        return fail(L("更新源 %d 秒内没有回应。", Count((m_timeoutMs + 999) / 1000)));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error with no HTTP status is a connection failure; an HTTP error carries a status and is
    // reported below.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        return fail(L("无法连接更新源：%@", SystemError::fromNetwork(reply->error(), reply->errorString()).reason()));
    if (status != 200 && status != 0) // 0: no HTTP (a data: address)
        return fail(L("更新源回答 HTTP %d。", status));
    // Takes whatever the readyRead handler had not read yet.
    m_body += reply->readAll();
    const std::optional<UpdateRelease> newest = UpdateFeed::parse(m_body);
    m_body.clear();
    if (!newest)
        return fail(L("更新源的内容无法读取。"));
    m_release = *newest;
    // A version equal to or older than the current one is upToDate, with m_release still holding
    // the feed's newest.
    setState(UpdateFeed::compareVersions(newest->version, m_current) > 0 ? State::newer : State::upToDate);
}

void Updater::fail(const QString &reason)
{
    m_body.clear();
    m_failure = reason;
    setState(State::failed);
}

void Updater::setState(State state)
{
    m_state = state;
    emit stateChanged(); // also for a repeated state: each check ends with one signal
}
