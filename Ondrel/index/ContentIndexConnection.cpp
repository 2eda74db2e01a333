#include "ContentIndexConnection.h"

#include "CjkBigramTokenizer.h"
#include "ContentIndexRanking.h"
#include "ContentIndexSnippet.h"
#include "ContentIndexQuery.h"
#include "CoreError.h"
#include "FileSystem.h"
#include "Localization.h"
#include "SystemError.h"

#include <QDateTime>
#include <QFileInfo>

#include <exception>
#include <utility>

#include <sqlite3.h>

const char *const ContentIndexConnection::schemaSql =
    "PRAGMA journal_mode=WAL;\n"
    "PRAGMA synchronous=NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS documents (\n"
    "    id INTEGER PRIMARY KEY,\n"
    "    path TEXT NOT NULL UNIQUE,\n"
    "    name TEXT NOT NULL,\n"
    "    directory TEXT NOT NULL,\n"
    "    extension TEXT NOT NULL,\n"
    "    modified REAL NOT NULL,\n"
    "    size INTEGER NOT NULL,\n"
    "    source TEXT NOT NULL,\n"
    "    text TEXT NOT NULL,\n"
    "    indexed_at REAL NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS documents_modified ON documents(modified);\n"
    "CREATE INDEX IF NOT EXISTS documents_indexed_at ON documents(indexed_at);";

const char *const ContentIndexConnection::ftsSql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS content_fts USING fts5(\n"
    "    path UNINDEXED,\n"
    "    name,\n"
    "    text,\n"
    "    content='documents',\n"
    "    content_rowid='id',\n"
    "    tokenize='marovel_words'\n"
    ");\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS content_cjk USING fts5(\n"
    "    name,\n"
    "    text,\n"
    "    content='documents',\n"
    "    content_rowid='id',\n"
    "    tokenize='marovel_cjk',\n"
    "    detail=none,\n"
    "    columnsize=0\n"
    ");";

namespace {

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
static_assert(openFlags == 0x10006);

// The failure of an SQLite call told by its cause; SQLite's own text goes to the log.
ContentIndexError sqliteError(ContentIndexError::Kind kind, int resultCode, sqlite3 *db)
{
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    const SystemError error = SystemError::fromSqlite(resultCode, detail, db ? sqlite3_system_errno(db) : 0);
    qWarning("Marovel: content index: %s", qUtf8Printable(error.detail()));
    return ContentIndexError(kind, error.reason());
}

const char *const rowColumns = "path, name, directory, modified, size, source";

QString connectionClosed()
{
    return L("数据库连接已关闭");
}

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString escapeLike(QString term)
{
    term.replace(u'\\', QStringLiteral("\\\\"));
    term.replace(u'%', QStringLiteral("\\%"));
    term.replace(u'_', QStringLiteral("\\_"));
    return term;
}

// The full-text condition that every row containing `term` meets in `content_cjk`: all of
// its pairs of adjacent CJK code points. "" when the term has no such pair.
QString pairCondition(const QString &term)
{
    QStringList pairs;
    const QList<uint> codePoints = term.toUcs4();
    for (qsizetype i = 0; i + 1 < codePoints.size(); ++i) {
        if (!ContentIndexQuery::isCJKCodePoint(codePoints[i]) ||
            !ContentIndexQuery::isCJKCodePoint(codePoints[i + 1]))
            continue;
        const char32_t pair[2] = {codePoints[i], codePoints[i + 1]};
        const QString quoted = u'"' + QString::fromUcs4(pair, 2) + u'"';
        if (!pairs.contains(quoted))
            pairs << quoted;
    }
    return pairs.join(QStringLiteral(" AND "));
}

// The condition for rows containing any of `terms`, or "" when one of them gives none.
QString candidateCondition(const QStringList &terms)
{
    QStringList alternatives;
    for (const QString &term : terms) {
        const QString condition = pairCondition(term);
        if (condition.isEmpty())
            return {};
        alternatives << u'(' + condition + u')';
    }
    return alternatives.join(QStringLiteral(" OR "));
}

bool underRoot(const QString &path, const QString &root)
{
    return path == root || (path.startsWith(root) && path.size() > root.size() &&
                            path.at(root.size()) == u'/');
}

QString nfc(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

// A prepared statement, on every way out finalised, or reset for its next use when the
// connection keeps it.
class ContentIndexConnection::Statement
{
public:
    explicit Statement(sqlite3_stmt *statement, bool kept = false)
        : m_statement(statement), m_kept(kept)
    {
    }
    Statement(Statement &&other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr)), m_kept(other.m_kept)
    {
    }
    Statement(const Statement &) = delete;
    ~Statement()
    {
        if (!m_kept) {
            sqlite3_finalize(m_statement);
        } else if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }

    sqlite3_stmt *get() const { return m_statement; }
    int step() { return sqlite3_step(m_statement); }

    // Steps to the next row: true on a row, false after the last one. Anything else (a
    // damaged page, a lock held elsewhere, a read error) throws, so that no loop takes a
    // failure for the end of its rows.
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw sqliteError(ContentIndexError::Kind::Query, rc, sqlite3_db_handle(m_statement));
    }

    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }

    // Columns `first` to `first + 5`: path, name, directory, modified, size, source.
    ContentIndexSearchRow row(int first = 0) const
    {
        ContentIndexSearchRow row;
        row.path = text(first);
        row.name = text(first + 1);
        row.directory = text(first + 2);
        row.modified = ContentIndexTime::date(real(first + 3));
        row.size = integer(first + 4);
        row.source = text(first + 5);
        return row;
    }

private:
    sqlite3_stmt *m_statement;
    bool m_kept;
};

ContentIndexConnection::ContentIndexConnection() = default;

ContentIndexConnection::~ContentIndexConnection()
{
    close();
}

void ContentIndexConnection::rollBack(const char *sql)
{
    if (m_ranking) // rows written in the transaction may have had their lengths read
        m_ranking->forgetLengths();
    if (m_db)
        sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void ContentIndexConnection::close()
{
    try {
        commitPending();
    } catch (const ContentIndexError &) {
        // the documents of the open batch are read again by the next scan
    }
    for (sqlite3_stmt *statement : std::as_const(m_kept))
        sqlite3_finalize(statement);
    m_kept.clear();
    m_ranking.reset();
    m_wordTokenizer.reset();
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
    m_ftsAvailable = false;
}

void ContentIndexConnection::open(const QString &path, Options options)
{
    close();
    m_batchDocuments = std::max(1, options.batchDocuments);
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = FileSystem::makePath(folder))
        throw ContentIndexError(ContentIndexError::Kind::Folder,
                                L("无法创建文件夹“%@”：%@", folder, systemReason(error)));

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, openFlags, nullptr);
    if (rc != SQLITE_OK || !db) {
        ContentIndexError error = sqliteError(ContentIndexError::Kind::Open,
                                              db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM, db);
        sqlite3_close_v2(db);
        throw error;
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, options.busyTimeoutMs);
    try {
        execute(schemaSql);
        // Searches read many rows: mapped pages spare a system call per page.
        execute("PRAGMA mmap_size=268435456");
        // A scan writes tens of megabytes; copying the log back into the database every
        // 4 MB (the default) spends a fifth of a scan on it. Commits stay as they are.
        execute("PRAGMA wal_autocheckpoint=16384");
    } catch (...) {
        close();
        throw;
    }
    if (options.allowFts) {
        createFullTextTables();
    } else {
        // Tables left by an earlier open would miss the changes made without them.
        sqlite3_exec(m_db, "DROP TABLE IF EXISTS content_fts; DROP TABLE IF EXISTS content_cjk;",
                     nullptr, nullptr, nullptr);
    }
}

void ContentIndexConnection::createFullTextTables()
{
    if (!CjkBigramTokenizer::registerOn(m_db))
        return;
    const auto exists = [this](const char *table) {
        Statement statement = prepare("SELECT 1 FROM sqlite_master WHERE name = ?");
        sqlite3_bind_text(statement.get(), 1, table, -1, SQLITE_STATIC);
        return statement.next();
    };
    try {
        const bool existed = exists("content_fts") && exists("content_cjk");
        execute("BEGIN IMMEDIATE");
        try {
            execute(ftsSql);
            // Tables made now over rows stored without them start from those rows. They
            // merge their segments in larger steps than FTS5's default: a scan writes
            // thousands of rows in a row, and merging less often makes that a fifth faster
            // at no measurable cost to searches.
            if (!existed)
                execute("INSERT INTO content_fts(content_fts, rank) VALUES('automerge', 16);\n"
                        "INSERT INTO content_cjk(content_cjk, rank) VALUES('automerge', 16);\n"
                        "INSERT INTO content_fts(content_fts) VALUES('rebuild');\n"
                        "INSERT INTO content_cjk(content_cjk) VALUES('rebuild');");
            execute("COMMIT");
        } catch (...) {
            rollBack("ROLLBACK");
            throw;
        }
        m_ftsAvailable = true;
        // Without its ranking function, searches rank through FTS5's own `ORDER BY rank`.
        m_ranking = std::make_unique<ContentIndexRanking>(m_db);
        m_wordTokenizer = std::make_unique<ContentIndexSnippet::WordTokenizer>(m_db);
        if (!m_ranking->registerFunction() || !m_wordTokenizer->isValid()) {
            m_ranking.reset();
            m_wordTokenizer.reset();
        }
    } catch (const ContentIndexError &) {
        m_ftsAvailable = false; // substring search answers every query
    }
}

ContentIndexConnection::Statement ContentIndexConnection::prepare(const char *sql)
{
    if (!m_db)
        throw ContentIndexError(ContentIndexError::Kind::Open, connectionClosed());
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        throw queryError();
    }
    return Statement(statement);
}

ContentIndexConnection::Statement ContentIndexConnection::kept(const char *sql)
{
    if (!m_db)
        throw ContentIndexError(ContentIndexError::Kind::Open, connectionClosed());
    const QByteArray key = QByteArray::fromRawData(sql, qstrlen(sql));
    sqlite3_stmt *statement = m_kept.value(key);
    if (!statement) {
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            throw queryError();
        }
        m_kept.insert(QByteArray(sql), statement);
    }
    return Statement(statement, true);
}

QByteArray ContentIndexConnection::storedBytes(const QString &value)
{
    // A NUL would end the text for many readers; it is dropped rather than cutting there.
    QByteArray bytes = value.toUtf8();
    if (bytes.contains('\0'))
        bytes.replace('\0', QByteArray());
    return bytes;
}

void ContentIndexConnection::bind(Statement &statement, int index, const QString &value)
{
    const QByteArray bytes = storedBytes(value);
    if (sqlite3_bind_text(statement.get(), index, bytes.constData(), int(bytes.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        throw queryError();
}

void ContentIndexConnection::bindStored(Statement &statement, int index, const QByteArray &bytes)
{
    // The caller keeps `bytes` until the statement has run.
    if (sqlite3_bind_text(statement.get(), index, bytes.constData(), int(bytes.size()),
                          SQLITE_STATIC) != SQLITE_OK)
        throw queryError();
}

ContentIndexError ContentIndexConnection::queryError() const
{
    return sqliteError(ContentIndexError::Kind::Query, m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE,
                       m_db);
}

void ContentIndexConnection::execute(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(ContentIndexError::Kind::Query, db ? sqlite3_extended_errcode(db) : rc, db);
}

void ContentIndexConnection::execute(const char *sql)
{
    if (!m_db)
        throw ContentIndexError(ContentIndexError::Kind::Open, connectionClosed());
    execute(m_db, sql);
}

void ContentIndexConnection::upsert(const ContentIndexDocument &document)
{
    if (m_batchDocuments <= 1) {
        execute("BEGIN IMMEDIATE");
        try {
            write(document);
            execute("COMMIT");
        } catch (...) {
            rollBack("ROLLBACK");
            throw;
        }
        return;
    }
    if (!m_inBatch) {
        execute("BEGIN IMMEDIATE");
        m_inBatch = true;
    }
    try {
        write(document);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        undoFailedDocument();
        std::rethrow_exception(failure);
    }
    m_batch.append(document);
    if (m_batch.size() >= m_batchDocuments)
        commitPending();
}

// A document is written without a savepoint of its own: FTS5 writes its pending entries out
// as a segment at every savepoint, and one segment per document made a scan write and merge
// ten times what it stores. So a failed document rolls back its whole batch, and the
// documents before it in the batch are written again.
void ContentIndexConnection::undoFailedDocument()
{
    rollBack("ROLLBACK");
    m_inBatch = false;
    const QList<ContentIndexDocument> written = std::exchange(m_batch, {});
    if (written.isEmpty())
        return;
    try {
        execute("BEGIN IMMEDIATE");
        m_inBatch = true;
        for (const ContentIndexDocument &document : written) {
            write(document);
            m_batch.append(document);
        }
    } catch (const ContentIndexError &) {
        // Not stored after all: the next scan reads these files again.
        rollBack("ROLLBACK");
        m_inBatch = false;
        m_batch.clear();
    }
}

void ContentIndexConnection::commitPending()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    m_batch.clear();
    try {
        execute("COMMIT");
    } catch (...) {
        rollBack("ROLLBACK");
        throw;
    }
}

void ContentIndexConnection::write(const ContentIndexDocument &document)
{
    {
        deletePath(document.path);
        Statement insert = kept(
            "INSERT INTO documents\n"
            "(path, name, directory, extension, modified, size, source, text, indexed_at)\n"
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The full-text tables are given the very bytes the row holds.
        const QByteArray path = storedBytes(document.path);
        const QByteArray name = storedBytes(document.name);
        const QByteArray text = storedBytes(document.text);
        bindStored(insert, 1, path);
        bindStored(insert, 2, name);
        bind(insert, 3, document.directory);
        bind(insert, 4, document.extensionName);
        sqlite3_bind_double(insert.get(), 5, document.modified);
        sqlite3_bind_int64(insert.get(), 6, document.size);
        bind(insert, 7, document.source);
        bindStored(insert, 8, text);
        sqlite3_bind_double(insert.get(), 9, now());
        if (insert.step() != SQLITE_DONE)
            throw queryError();
        if (m_ftsAvailable) {
            // Values, not a SELECT of the row: a statement that may write several rows opens
            // a statement journal, and with it FTS5 writes out a segment (see undoFailedDocument()).
            const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
            Statement words = kept("INSERT INTO content_fts(rowid, path, name, text) VALUES (?, ?, ?, ?)");
            sqlite3_bind_int64(words.get(), 1, id);
            bindStored(words, 2, path);
            bindStored(words, 3, name);
            bindStored(words, 4, text);
            if (words.step() != SQLITE_DONE)
                throw queryError();
            if (m_ranking)
                m_ranking->rowWritten(id);
            Statement pairs = kept("INSERT INTO content_cjk(rowid, name, text) VALUES (?, ?, ?)");
            sqlite3_bind_int64(pairs.get(), 1, id);
            bindStored(pairs, 2, name);
            bindStored(pairs, 3, text);
            if (pairs.step() != SQLITE_DONE)
                throw queryError();
        }
    }
}

void ContentIndexConnection::deletePath(const QString &path)
{
    if (m_ftsAvailable) {
        // An external-content table forgets a row when told its stored values.
        Statement old = kept("SELECT id, path, name, text FROM documents WHERE path = ?");
        bind(old, 1, path);
        if (old.next()) {
            Statement words = kept("INSERT INTO content_fts(content_fts, rowid, path, name, text) "
                                      "VALUES('delete', ?, ?, ?, ?)");
            for (int column = 0; column < 4; ++column)
                sqlite3_bind_value(words.get(), column + 1, sqlite3_column_value(old.get(), column));
            if (words.step() != SQLITE_DONE)
                throw queryError();
            if (m_ranking)
                m_ranking->rowDeleted(sqlite3_column_int64(old.get(), 0));
            Statement pairs = kept("INSERT INTO content_cjk(content_cjk, rowid, name, text) "
                                      "VALUES('delete', ?, ?, ?)");
            sqlite3_bind_value(pairs.get(), 1, sqlite3_column_value(old.get(), 0));
            sqlite3_bind_value(pairs.get(), 2, sqlite3_column_value(old.get(), 2));
            sqlite3_bind_value(pairs.get(), 3, sqlite3_column_value(old.get(), 3));
            if (pairs.step() != SQLITE_DONE)
                throw queryError();
        }
    }
    Statement remove = kept("DELETE FROM documents WHERE path = ?");
    bind(remove, 1, path);
    if (remove.step() != SQLITE_DONE)
        throw queryError();
}

void ContentIndexConnection::deletePathsInOwnTransactions(const QStringList &paths)
{
    commitPending();
    // Each path goes with its full-text entries in one transaction; the first failure stops
    // the loop and leaves the paths before it deleted.
    for (const QString &path : paths) {
        execute("BEGIN IMMEDIATE");
        try {
            deletePath(path);
            execute("COMMIT");
        } catch (...) {
            rollBack("ROLLBACK");
            throw;
        }
    }
}

bool ContentIndexConnection::mergeWordIndexStep(int pages)
{
    commitPending();
    if (!m_ftsAvailable)
        return false;
    // A negative count merges segments of every level, as 'optimize' does, a step at a time.
    const int before = sqlite3_total_changes(m_db);
    Statement merge = kept("INSERT INTO content_fts(content_fts, rank) VALUES('merge', ?)");
    sqlite3_bind_int(merge.get(), 1, -std::max(1, pages));
    if (merge.step() != SQLITE_DONE)
        throw queryError();
    // FTS5 tells that it merged nothing by changing fewer than two rows.
    return sqlite3_total_changes(m_db) - before >= 2;
}

QStringList ContentIndexConnection::storedPaths()
{
    Statement select = prepare("SELECT path FROM documents");
    QStringList paths;
    while (select.next()) {
        if (!select.isNull(0))
            paths << select.text(0);
    }
    return paths;
}

int ContentIndexConnection::count()
{
    Statement statement = prepare("SELECT COUNT(*) FROM documents");
    if (statement.step() != SQLITE_ROW)
        throw queryError();
    return int(statement.integer(0));
}

void ContentIndexConnection::clearAll()
{
    commitPending();
    try {
        execute("BEGIN IMMEDIATE");
        if (m_ftsAvailable)
            execute("INSERT INTO content_fts(content_fts) VALUES('delete-all');\n"
                    "INSERT INTO content_cjk(content_cjk) VALUES('delete-all');");
        execute("DELETE FROM documents");
        execute("COMMIT");
        if (m_ranking)
            m_ranking->forgetLengths();
        execute("PRAGMA wal_checkpoint(TRUNCATE)");
        execute("VACUUM");
    } catch (...) {
        rollBack("ROLLBACK");
        throw;
    }
}

void ContentIndexConnection::removeUnder(const QString &root)
{
    const QString normalRoot = nfc(root);
    QStringList doomed;
    for (const QString &path : storedPaths())
        if (underRoot(nfc(path), normalRoot))
            doomed << path;
    deletePathsInOwnTransactions(doomed);
}

void ContentIndexConnection::prune(const QStringList &roots, const QSet<QString> &existingPaths)
{
    commitPending();
    if (roots.isEmpty())
        return;
    QStringList normalRoots;
    for (const QString &root : roots)
        normalRoots << nfc(root);
    QSet<QString> existing;
    existing.reserve(existingPaths.size());
    for (const QString &path : existingPaths)
        existing.insert(nfc(path));

    QStringList doomed;
    for (const QString &path : storedPaths()) {
        const QString normal = nfc(path);
        const bool inside = std::any_of(normalRoots.begin(), normalRoots.end(),
                                        [&](const QString &root) { return underRoot(normal, root); });
        if (inside && !existing.contains(normal))
            doomed << path;
    }
    deletePathsInOwnTransactions(doomed);
}

std::optional<ContentIndexStoredFacts> ContentIndexConnection::storedFacts(const QString &path)
{
    Statement statement = kept("SELECT modified, size FROM documents WHERE path = ? LIMIT 1");
    bind(statement, 1, path);
    if (!statement.next())
        return std::nullopt;
    return ContentIndexStoredFacts{statement.real(0), statement.integer(1)};
}

QList<ContentIndexSearchRow> ContentIndexConnection::search(const QString &rawQuery, int limit)
{
    QString query = rawQuery;
    query.remove(QChar(0));
    query = query.trimmed();
    if (query.isEmpty())
        return {};
    if (!ContentIndexQuery::containsCJK(query)) {
        const QString expression = m_ftsAvailable ? ContentIndexQuery::ftsExpression(query) : QString();
        if (!expression.isEmpty()) {
            try {
                QList<ContentIndexSearchRow> rows = fetch(expression, limit);
                if (!rows.isEmpty())
                    return rows;
            } catch (const ContentIndexError &) {
                // a query FTS5 cannot read: the substring search answers it
            }
        }
        return fetchLike({query}, limit, query);
    }
    QList<ContentIndexSearchRow> rows = fetchLike({query}, limit, query);
    if (!rows.isEmpty())
        return rows;
    // One clause per term: a very long query keeps its first windows, staying well inside
    // SQLite's limit on expression depth (about 1,000) instead of failing there.
    return fetchLike(ContentIndexQuery::cjkFallbackTerms(query).mid(0, maxLikeTerms), limit, query);
}

QList<ContentIndexSearchRow> ContentIndexConnection::fetch(const QString &expression, int limit)
{
    const QByteArray bytes = expression.toUtf8();
    if (limit <= 0)
        return {};
    if (!m_ranking)
        return fetchRankedByFts5(bytes, limit);
    // Both passes read one snapshot, so that a commit of another connection between them
    // cannot take a chosen row away.
    const auto run = [this](const char *sql) {
        Statement statement = kept(sql);
        if (statement.step() != SQLITE_DONE)
            throw queryError();
    };
    run("SAVEPOINT search");
    try {
        QList<ContentIndexSearchRow> rows = fetchRankedHere(bytes, limit);
        run("RELEASE search");
        return rows;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK TO search; RELEASE search", nullptr, nullptr, nullptr);
        throw;
    }
}

// Ranks every match in one pass over FTS5's hit lists, then reads the rows of the best ones
// and makes their snippets from the hits that pass kept.
QList<ContentIndexSearchRow> ContentIndexConnection::fetchRankedHere(const QByteArray &expression, int limit)
{
    m_ranking->begin(limit);
    {
        Statement matches = kept("SELECT marovel_bm25_terms(content_fts) FROM content_fts\n"
                                 "WHERE content_fts MATCH ?");
        sqlite3_bind_text(matches.get(), 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
        while (matches.next()) {
        }
    }
    if (const int failure = m_ranking->failure())
        throw sqliteError(ContentIndexError::Kind::Query, failure, m_db);
    const QList<ContentIndexRanking::Ranked> best = m_ranking->best();
    if (m_ranking->failure())
        return fetchRankedByFts5(expression, limit);
    if (best.isEmpty())
        return {};

    QList<ContentIndexSearchRow> rows;
    rows.reserve(best.size());
    for (const ContentIndexRanking::Ranked &ranked : best) {
        Statement document = kept("SELECT path, name, directory, modified, size, source, text\n"
                                  "FROM documents WHERE id = ?");
        sqlite3_bind_int64(document.get(), 1, ranked.rowid);
        if (!document.next())
            continue; // not in this snapshot: FTS5's answer would miss it as well
        ContentIndexSearchRow row = document.row();
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(document.get(), 6));
        QByteArray snippet;
        if (const int rc = ContentIndexSnippet::snippet(*m_wordTokenizer, text ? text : "",
                                                        sqlite3_column_bytes(document.get(), 6), ranked.hits,
                                                        ranked.textTokens, &snippet))
            throw sqliteError(ContentIndexError::Kind::Query, rc, m_db);
        row.snippet = QString::fromUtf8(snippet);
        rows << std::move(row);
    }
    return rows;
}

QList<ContentIndexSearchRow> ContentIndexConnection::fetchRankedByFts5(const QByteArray &expression, int limit)
{
    Statement statement = kept(
        "SELECT d.path, d.name, d.directory, d.modified, d.size, d.source,\n"
        "       snippet(content_fts, 2, '[', ']', '…', 30)\n"
        "FROM content_fts\n"
        "JOIN documents d ON d.id = content_fts.rowid\n"
        "WHERE content_fts MATCH ?\n"
        "ORDER BY rank\n"
        "LIMIT ?");
    sqlite3_bind_text(statement.get(), 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement.get(), 2, limit);
    QList<ContentIndexSearchRow> rows;
    while (statement.next()) {
        ContentIndexSearchRow row = statement.row();
        row.snippet = statement.text(6);
        rows << row;
    }
    return rows;
}

int ContentIndexConnection::countCandidates(const QString &match, int atMost)
{
    Statement statement = kept("SELECT COUNT(*) FROM (SELECT rowid FROM content_cjk "
                                  "WHERE content_cjk MATCH ? LIMIT ?)");
    bind(statement, 1, match);
    sqlite3_bind_int(statement.get(), 2, atMost);
    if (statement.step() != SQLITE_ROW)
        throw queryError();
    return int(statement.integer(0));
}

QList<ContentIndexSearchRow> ContentIndexConnection::fetchLike(const QStringList &terms, int limit,
                                                               const QString &snippetQuery)
{
    QStringList escaped;
    QStringList kept; // the terms as typed, for the pair condition
    for (const QString &term : terms) {
        const QString e = escapeLike(term);
        if (!e.isEmpty()) {
            escaped << e;
            kept << term;
        }
    }
    if (escaped.isEmpty())
        return {};

    QStringList clauses;
    for (qsizetype i = 0; i < escaped.size(); ++i)
        clauses << QStringLiteral("(name LIKE '%' || ? || '%' ESCAPE '\\' OR "
                                  "text LIKE '%' || ? || '%' ESCAPE '\\')");
    const QString where = clauses.join(QStringLiteral(" OR "));

    // Rows come newest first either way. With a CJK pair condition, few candidates are read
    // directly; many are met by walking the rows newest first, which stops at the limit.
    // Without one, every row is a candidate and the walk is the only way.
    const QString match = m_ftsAvailable ? candidateCondition(kept) : QString();
    QString sql = QStringLiteral("SELECT %1, text\nFROM documents ").arg(QLatin1String(rowColumns));
    if (match.isEmpty()) {
        sql += QStringLiteral("INDEXED BY documents_indexed_at\nWHERE ") + where;
    } else {
        const bool few = countCandidates(match, candidateWalkThreshold + 1) <= candidateWalkThreshold;
        sql += few ? QStringLiteral("NOT INDEXED") : QStringLiteral("INDEXED BY documents_indexed_at");
        sql += QStringLiteral("\nWHERE id IN (SELECT rowid FROM content_cjk WHERE content_cjk MATCH ?)"
                              " AND (") + where + u')';
    }
    sql += QStringLiteral("\nORDER BY indexed_at DESC\nLIMIT ?");

    const QByteArray sqlBytes = sql.toUtf8();
    Statement statement = prepare(sqlBytes.constData());
    int parameter = 1;
    if (!match.isEmpty())
        bind(statement, parameter++, match);
    for (const QString &term : std::as_const(escaped)) {
        bind(statement, parameter++, term);
        bind(statement, parameter++, term);
    }
    sqlite3_bind_int(statement.get(), parameter, limit);

    QList<ContentIndexSearchRow> rows;
    while (statement.next()) {
        ContentIndexSearchRow row = statement.row();
        row.snippet = ContentIndexQuery::snippet(statement.text(6), snippetQuery);
        rows << row;
    }
    return rows;
}
