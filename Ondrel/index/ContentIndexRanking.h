#pragma once

#include "ContentIndexSnippet.h"

#include <sqlite3.h>

#include <QList>

#include <functional>
#include <queue>
#include <vector>

// FTS5's bm25 ranking of `content_fts`, computed in one pass over the matches instead of
// through FTS5's own `ORDER BY rank`. That one reads every match's length from the
// docsize table, one lookup per row, and sorts every match; here the lengths come from a
// copy kept in memory and only the best rows are sorted. The scores are bit for bit
// those of FTS5's bm25() with its default weights (k1 1.2, b 0.75, every column 1), and
// rows of equal score keep FTS5's order: smaller rowid first. (Word searches are ANDs of
// phrases, without NEAR, so each phrase's hits are exactly the instances bm25 counts.)
//
// The same pass keeps each match's hits in the "text" column, from which the snippets of
// the best rows are made without asking FTS5 again.
//
// Use: registerFunction() once per connection, then for each query run a statement that
// calls `marovel_bm25_terms(content_fts)` on every matching row between begin() and best().
// Writes of the connection tell the copy of the lengths through rowWritten(),
// rowDeleted() and forgetLengths(); writes of other connections are seen through
// `PRAGMA data_version`.
class ContentIndexRanking
{
public:
    static constexpr const char *functionName = "marovel_bm25_terms";

    explicit ContentIndexRanking(sqlite3 *db) : m_db(db) {}
    ContentIndexRanking(const ContentIndexRanking &) = delete;
    ContentIndexRanking &operator=(const ContentIndexRanking &) = delete;
    ~ContentIndexRanking();

    // Adds the auxiliary function to the connection's FTS5; false when it has none.
    bool registerFunction();

    // Starts collecting the matches of a new query, of which `limit` are wanted.
    void begin(int limit);
    struct Ranked
    {
        sqlite3_int64 rowid;
        int textTokens; // the size of the "text" column
        std::vector<ContentIndexSnippet::Hit> hits; // in the "text" column, in FTS5's order
    };
    // The best rows collected since begin(), best first.
    QList<Ranked> best();
    // SQLITE_OK, or the error that stopped the pass (its statement failed with it too).
    int failure() const { return m_failure; }

    void rowWritten(sqlite3_int64 rowid);
    void rowDeleted(sqlite3_int64 rowid);
    void forgetLengths();

private:
    struct Lengths
    {
        int row = -1; // tokens in the row, every column together; -1: not known
        int text = -1; // tokens in the "text" column
    };
    struct Match
    {
        sqlite3_int64 rowid;
        Lengths lengths;
        size_t firstHit; // in m_hits
        size_t hitCount;
        bool hitsKept; // false: the row cannot be among the best
    };

    static void collect(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context,
                        int argumentCount, sqlite3_value **arguments);
    void collectRow(const Fts5ExtensionApi *api, Fts5Context *fts);
    void startQuery(const Fts5ExtensionApi *api, Fts5Context *fts);
    double termWeight(double frequency, int rowLength) const;
    double phraseWeight(sqlite3_int64 rowsHolding) const;
    static Lengths decodeSizes(const unsigned char *bytes, int size);
    Lengths rowLengths(sqlite3_int64 rowid);
    Lengths readRowLengths(sqlite3_int64 rowid);
    void loadLengthsIfStale();
    qint64 dataVersion();

    sqlite3 *m_db;
    sqlite3_stmt *m_lengthOfRow = nullptr;
    sqlite3_stmt *m_dataVersion = nullptr;

    // By rowid; valid while m_lengthsLoaded and the database's data version is still
    // m_lengthsVersion.
    std::vector<Lengths> m_lengths;
    bool m_lengthsLoaded = false;
    qint64 m_lengthsVersion = -1;

    // The query being collected.
    bool m_started = false;
    int m_failure = SQLITE_OK;
    int m_phrases = 0;
    double m_averageLength = 0;
    int m_limit = 1;
    std::vector<double> m_idf; // the weight of each phrase
    std::vector<int> m_phraseTokens;
    // The `m_limit` best values so far, the least on top.
    std::priority_queue<double, std::vector<double>, std::greater<double>> m_bestValues;
    sqlite3_int64 m_rowCount = 0;
    std::vector<Match> m_matches;
    std::vector<double> m_frequencies; // m_phrases per match
    std::vector<ContentIndexSnippet::Hit> m_hits;
};
