// Driver of the content-index benchmark (bench/index.sh).
//
//   build ROOT DB             a full scan of ROOT into an empty database: startIfNeeded()
//                             until isIndexing is false; prints files and milliseconds
//   query DB QUERIES.json     one round of every query through ContentIndex::search, timed
//                             from the call to the result on the GUI thread, the database
//                             already open; prints "group<TAB>query<TAB>ms<TAB>hits"
//   check DB QUERIES.json ROOT  every hit holds its query, and when fewer than 100 files
//                             hold it none is missing; the word queries (and pairs of
//                             them) come back exactly as FTS5's own `ORDER BY rank` gives
//                             them: the same files in the same order with the same
//                             snippets, for the first 100 and for every match; exits 1
//                             otherwise
//   once DB QUERY             opens, searches once, prints the number of hits (whole process)
//   raw ROOT DB               for profiling: extracts and stores every file directly on one
//                             connection (BATCH documents per transaction), no controller
//
// Settings and data go to the XDG folders of the environment: the script points them at a
// temporary folder.
#include "CjkBigramTokenizer.h"
#include "ContentIndex.h"
#include "ContentIndexConnection.h"
#include "ContentIndexQuery.h"
#include "Defaults.h"
#include "Extractor.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include <sqlite3.h>

namespace {

using Results = QList<ContentIndex::SearchResult>;

std::unique_ptr<ContentIndex> openIndex(const QString &db, const QStringList &roots)
{
    Defaults::shared().setValue(ContentIndex::pathsKey, QVariantList(roots.begin(), roots.end()));
    Defaults::shared().setValue(ContentIndex::enabledKey, true);
    ContentIndexConfig config;
    config.databasePath = db;
    return std::make_unique<ContentIndex>(config);
}

Results searchNow(ContentIndex &index, const QString &query, double *ms = nullptr)
{
    QElapsedTimer timer;
    QEventLoop loop;
    QFutureWatcher<Results> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    timer.start();
    watcher.setFuture(index.search(query));
    if (!watcher.isFinished())
        loop.exec();
    if (ms)
        *ms = double(timer.nsecsElapsed()) / 1e6;
    return watcher.future().result();
}

QList<std::pair<QString, QString>> readQueries(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QJsonObject groups = QJsonDocument::fromJson(file.readAll()).object();
    QList<std::pair<QString, QString>> queries;
    for (const QString group : {"english", "chinese2", "chinese4", "rare"})
        for (const QJsonValue &q : groups.value(group).toArray())
            queries << std::pair{group, q.toString()};
    return queries;
}

int build(const QString &root, const QString &db)
{
    QElapsedTimer timer;
    timer.start();
    auto index = openIndex(db, {root});
    QEventLoop loop;
    bool began = false;
    QObject::connect(index.get(), &ContentIndex::isIndexingChanged, &loop, [&] {
        if (index->isIndexing())
            began = true;
        else if (began)
            loop.quit();
    });
    index->startIfNeeded();
    loop.exec();
    std::printf("%d\t%.1f\n", index->indexedCount().value_or(-1), double(timer.nsecsElapsed()) / 1e6);
    if (!index->lastError().isEmpty())
        std::fprintf(stderr, "index: %s\n", qPrintable(index->lastError()));
    return index->lastError().isEmpty() ? 0 : 1;
}

int query(const QString &db, const QString &queriesPath)
{
    auto index = openIndex(db, {});
    searchNow(*index, QStringLiteral("warm")); // opens the database
    for (const auto &[group, q] : readQueries(queriesPath)) {
        double ms = 0;
        const Results results = searchNow(*index, q, &ms);
        std::printf("%s\t%s\t%.3f\t%lld\n", qPrintable(group), qPrintable(q), ms,
                    qlonglong(results.size()));
    }
    return 0;
}

// What FTS5 ranks first for `query`, as (path, snippet): the statement the index ran
// before it ranked in memory, read on a connection of its own.
QList<std::pair<QString, QString>> rankedByFts5(sqlite3 *db, const QString &query, int limit)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT d.path, snippet(content_fts, 2, '[', ']', '…', 30)\n"
                       "FROM content_fts\n"
                       "JOIN documents d ON d.id = content_fts.rowid\n"
                       "WHERE content_fts MATCH ?\n"
                       "ORDER BY rank\n"
                       "LIMIT ?",
                       -1, &statement, nullptr);
    const QByteArray expression = ContentIndexQuery::ftsExpression(query).toUtf8();
    sqlite3_bind_text(statement, 1, expression.constData(), int(expression.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, limit);
    QList<std::pair<QString, QString>> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows << std::pair{QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))};
    sqlite3_finalize(statement);
    return rows;
}

// Whether the index answers each word query, and each pair of neighbouring ones, exactly
// as FTS5's ranking does: through the index as the application asks it, and on a
// connection of its own for every match, so that the order and snippet of every row
// that holds a word of the corpus are compared.
int checkOrder(ContentIndex &index, const QString &db, const QList<std::pair<QString, QString>> &queries)
{
    ContentIndexConnection whole;
    whole.open(db);
    sqlite3 *connection = nullptr;
    sqlite3_open_v2(QFile::encodeName(db).constData(), &connection, SQLITE_OPEN_READONLY, nullptr);
    CjkBigramTokenizer::registerOn(connection);
    QStringList words;
    for (const auto &[group, q] : queries)
        if (!group.startsWith(u"chinese"))
            words << q;
    QStringList asked = words;
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        asked << words[i] + u' ' + words[i + 1];
    int faults = 0;
    const auto compare = [&](const QString &q, const QList<std::pair<QString, QString>> &got,
                             const QList<std::pair<QString, QString>> &expected) {
        if (!expected.isEmpty() && got != expected) {
            qsizetype at = 0;
            while (at < std::min(got.size(), expected.size()) && got[at] == expected[at])
                ++at;
            std::fprintf(stderr, "check: %s: %lld rows, FTS5 ranks %lld; they differ from row %lld\n",
                         qPrintable(q), qlonglong(got.size()), qlonglong(expected.size()), qlonglong(at));
            ++faults;
        }
    };
    constexpr int everyMatch = 1000000;
    qsizetype rowsCompared = 0;
    for (const QString &q : std::as_const(asked)) {
        QList<std::pair<QString, QString>> got;
        for (const auto &r : searchNow(index, q))
            got << std::pair{r.path, r.snippet};
        compare(q, got, rankedByFts5(connection, q, ContentIndex::searchLimit));
        got.clear();
        for (const auto &row : whole.search(q, everyMatch))
            got << std::pair{row.path, row.snippet};
        compare(q, got, rankedByFts5(connection, q, everyMatch));
        rowsCompared += got.size();
    }
    std::printf("order and snippets compared on %lld rows\n", qlonglong(rowsCompared));
    sqlite3_close_v2(connection);
    return faults;
}

int check(const QString &db, const QString &queriesPath, const QString &root)
{
    QHash<QString, QString> texts;
    QDirIterator it(root, {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        texts.insert(path, QString::fromUtf8(file.readAll()));
    }
    auto index = openIndex(db, {});
    int faults = 0;
    for (const auto &[group, q] : readQueries(queriesPath)) {
        const bool chinese = group.startsWith(u"chinese");
        const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(q) + QStringLiteral("\\b"),
                                      QRegularExpression::CaseInsensitiveOption);
        QSet<QString> holders;
        for (auto t = texts.cbegin(); t != texts.cend(); ++t)
            if (chinese ? t.value().contains(q) : t.value().contains(word))
                holders.insert(t.key());
        const Results results = searchNow(*index, q);
        QSet<QString> found;
        for (const auto &r : results) {
            found.insert(r.path);
            if (!texts.value(r.path).contains(q, Qt::CaseInsensitive)) {
                std::fprintf(stderr, "check: %s does not hold %s\n", qPrintable(r.path), qPrintable(q));
                ++faults;
            }
        }
        if (holders.size() < 100 && !found.contains(holders)) {
            std::fprintf(stderr, "check: %s: %lld holders, %lld found\n", qPrintable(q),
                         qlonglong(holders.size()), qlonglong((found & holders).size()));
            ++faults;
        }
        std::printf("%s\t%s\tholders %lld\thits %lld\n", qPrintable(group), qPrintable(q),
                    qlonglong(holders.size()), qlonglong(results.size()));
    }
    faults += checkOrder(*index, db, readQueries(queriesPath));
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"build" && args.size() == 4)
        return build(args[2], args[3]);
    if (mode == u"query" && args.size() == 4)
        return query(args[2], args[3]);
    if (mode == u"check" && args.size() == 5)
        return check(args[2], args[3], args[4]);
    if (mode == u"raw" && args.size() == 4) {
        QElapsedTimer timer;
        timer.start();
        ContentIndexConnection c;
        ContentIndexOptions options;
        options.batchDocuments = qEnvironmentVariableIntValue("BATCH");
        c.open(args[3], options);
        QDirIterator it(args[2], {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        qint64 readNs = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QElapsedTimer r;
            r.start();
            const Extraction e = Extractor::extractForIndex(path);
            readNs += r.nsecsElapsed();
            ContentIndexDocument d;
            d.path = path;
            d.name = path.section(u'/', -1);
            d.directory = path.section(u'/', 0, -2);
            d.extensionName = QStringLiteral("txt");
            d.source = e.source;
            d.text = e.text;
            c.upsert(d);
        }
        c.commitPending();
        std::printf("raw %.1f ms, extraction %.1f ms\n", timer.nsecsElapsed() / 1e6, readNs / 1e6);
        return 0;
    }
    if (mode == u"once" && args.size() == 4) {
        auto index = openIndex(args[2], {});
        std::printf("%lld\n", qlonglong(searchNow(*index, args[3]).size()));
        return 0;
    }
    std::fprintf(stderr, "usage: marovel_index_bench build ROOT DB | query DB QUERIES | "
                         "check DB QUERIES ROOT | once DB QUERY\n");
    return 2;
}
