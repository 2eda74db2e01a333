#pragma once

#include "ContentIndexTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class ContentIndexRanking;
namespace ContentIndexSnippet {
class WordTokenizer;
}

// The content index's SQLite connection and every statement run on it. Not thread-safe:
// ContentIndexDatabase owns the one instance and calls it from its worker thread only.
// Every failure throws ContentIndexError.
//
// Layout: `documents` holds one row per file with its text; two full-text tables index
// that text without keeping a copy of it (external content): `content_fts` by words
// (unicode61) for Latin-script queries and snippets, `content_cjk` by pairs of adjacent
// CJK characters so a Chinese word inside an unspaced sentence is found without reading
// every row. Without FTS5 (or with it switched off) only `documents` exists and every
// search is a substring search.
struct ContentIndexOptions
{
    bool allowFts = true; // false: behave as on a library without FTS5 (tests)
    // Documents stored in one transaction before it commits; 1 commits each at once.
    int batchDocuments = 1;
    // How long a statement waits for a lock another connection holds before it fails.
    int busyTimeoutMs = 5000;
};

class ContentIndexConnection
{
public:
    using Options = ContentIndexOptions;

    // The statement batches run at every open.
    static const char *const schemaSql;
    static const char *const ftsSql;
    // Above this many CJK candidates a substring search walks the rows newest first and
    // stops at the limit; below it, it reads the candidates only.
    static constexpr int candidateWalkThreshold = 256;
    // At most this many substring terms go into one search.
    static constexpr int maxLikeTerms = 200;

    ContentIndexConnection();
    ~ContentIndexConnection();
    ContentIndexConnection(const ContentIndexConnection &) = delete;
    ContentIndexConnection &operator=(const ContentIndexConnection &) = delete;

    // Creates the folder, opens the file, sets the busy time-out and the schema. On failure
    // nothing stays open.
    void open(const QString &path, Options options = {});
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool ftsAvailable() const { return m_ftsAvailable; }

    // Stores the document, replacing what the path had: the row and its full-text entries
    // together or not at all. With batches, the transaction stays open for the next
    // documents until the batch is full or commitPending() runs; a failure undoes that
    // document only. Reads on this connection see them at once.
    void upsert(const ContentIndexDocument &document);
    bool hasPending() const { return m_inBatch; }
    void commitPending();
    QList<ContentIndexSearchRow> search(const QString &query, int limit);
    int count();
    void clearAll();
    // Deletes the rows at or below `root`, one path at a time.
    void removeUnder(const QString &root);
    // Deletes the rows at or below one of `roots` that are not in `existingPaths`.
    // Paths compare as canonically equivalent Unicode.
    void prune(const QStringList &roots, const QSet<QString> &existingPaths);
    // One step of merging the word index into a single segment, at most `pages` pages
    // written, in a transaction of its own; false once nothing was left to merge. A word is
    // then looked up once instead of once per segment; what searches find is the same.
    bool mergeWordIndexStep(int pages);
    // The stored modification time and size of `path`, for the scan's change test.
    std::optional<ContentIndexStoredFacts> storedFacts(const QString &path);

private:
    class Statement;

    Statement prepare(const char *sql);
    // A statement of fixed text, prepared on its first use and kept until close(); at most
    // one use of each text at a time.
    Statement kept(const char *sql);
    void bind(Statement &statement, int index, const QString &value);
    void bindStored(Statement &statement, int index, const QByteArray &bytes);
    static QByteArray storedBytes(const QString &value);
    void execute(const char *sql);
    static void execute(sqlite3 *db, const char *sql);
    ContentIndexError queryError() const;

    void write(const ContentIndexDocument &document);
    void undoFailedDocument();
    void deletePath(const QString &path);
    void deletePathsInOwnTransactions(const QStringList &paths);
    QStringList storedPaths();
    void createFullTextTables();
    QList<ContentIndexSearchRow> fetch(const QString &expression, int limit);
    QList<ContentIndexSearchRow> fetchRankedHere(const QByteArray &expression, int limit);
    QList<ContentIndexSearchRow> fetchRankedByFts5(const QByteArray &expression, int limit);
    void rollBack(const char *sql);
    QList<ContentIndexSearchRow> fetchLike(const QStringList &terms, int limit,
                                           const QString &snippetQuery);
    int countCandidates(const QString &match, int atMost);

    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_kept; // by their text
    // Null without FTS5: word searches then rank through FTS5's own `ORDER BY rank`.
    std::unique_ptr<ContentIndexRanking> m_ranking;
    std::unique_ptr<ContentIndexSnippet::WordTokenizer> m_wordTokenizer;
    bool m_ftsAvailable = false;
    int m_batchDocuments = 1;
    bool m_inBatch = false;
    QList<ContentIndexDocument> m_batch; // written in the open transaction
};
