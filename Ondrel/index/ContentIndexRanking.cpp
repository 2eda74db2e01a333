/*
 * Computes bm25 scores equal to FTS5's for the rows of a content_fts query while an auxiliary
 * function runs once per matching row, then returns the best rows with their "text" hits. begin()
 * refreshes the in-memory row lengths and clears the per-query state. Each collect() call goes to
 * collectRow(), which reads the query-wide statistics through startQuery() on the first row,
 * records per-phrase hit counts and text hits, and uses a min-heap of provisional values to drop
 * the hits of rows that cannot win. best() completes every score with the phrase weights and
 * partially sorts them. Row lengths come from m_lengths, kept by loadLengthsIfStale(),
 * rowWritten() and rowDeleted(), or else from one docsize lookup per row.
 */
#include "ContentIndexRanking.h"

#include "CjkBigramTokenizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows above this rowid have their lengths read when met, so that a copy never grows
// beyond 64 MB.
constexpr sqlite3_int64 maxKeptRowid = 1 << 24;

} // namespace

// An FTS5 docsize record: one varint per column.
ContentIndexRanking::Lengths ContentIndexRanking::decodeSizes(const unsigned char *bytes, int size)
{
    Lengths lengths{0, 0};
    // Each decoded value is one column, so `column` advances once per value.
    for (int at = 0, column = 0; at < size; ++column) {
        quint32 value = 0;
        for (int i = 0; i < 5 && at < size; ++i) {
            const unsigned char byte = bytes[at++];
            // Seven bits per byte, most significant first; a set high bit means another byte
            // follows. For example, 0x81 0x05 gives (1 << 7) | 5 = 133. At most five bytes are
            // read per value.
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        // `row` sums every column, while `text` takes only the value of
        // ContentIndexSnippet::column.
        lengths.row += int(value);
        if (column == ContentIndexSnippet::column)
            lengths.text = int(value);
    }
    return lengths;
}

ContentIndexRanking::~ContentIndexRanking()
{
    // sqlite3_finalize() is a no-op on null, so statements that were never prepared need no check.
    sqlite3_finalize(m_lengthOfRow);
    sqlite3_finalize(m_dataVersion);
}

bool ContentIndexRanking::registerFunction()
{
    fts5_api *api = CjkBigramTokenizer::fts5Api(m_db);
    // `this` is the user data that collect() gets back through xUserData, and no destructor is
    // given. The object must therefore outlive the connection's use of the function.
    return api && api->xCreateFunction(api, functionName, this, collect, nullptr) == SQLITE_OK;
}

void ContentIndexRanking::begin(int limit)
{
    loadLengthsIfStale();
    // Clamping to at least 1 guarantees that m_bestValues has a top once it is full.
    m_limit = std::max(1, limit);
    m_bestValues = {};
    // With m_started false, the first collected row reads the query statistics.
    m_started = false;
    m_failure = SQLITE_OK;
    m_matches.clear();
    m_frequencies.clear();
    m_hits.clear();
}

void ContentIndexRanking::collect(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context,
                                  int, sqlite3_value **)
{
    auto *self = static_cast<ContentIndexRanking *>(api->xUserData(fts));
    self->collectRow(api, fts);
    // An error result makes the statement itself fail. Otherwise the function returns NULL and is
    // called only for what it collects.
    if (self->m_failure != SQLITE_OK)
        sqlite3_result_error_code(context, self->m_failure);
    else
        sqlite3_result_null(context);
}

void ContentIndexRanking::startQuery(const Fts5ExtensionApi *api, Fts5Context *fts)
{
    m_started = true;
    m_phrases = api->xPhraseCount(fts);
    m_phraseTokens.clear();
    for (int phrase = 0; phrase < m_phrases; ++phrase)
        m_phraseTokens.push_back(api->xPhraseSize(fts, phrase));
    sqlite3_int64 tokens = 0;
    m_failure = api->xRowCount(fts, &m_rowCount);
    if (m_failure == SQLITE_OK)
        m_failure = api->xColumnTotalSize(fts, -1, &tokens);
    // Averages tokens over every row of the table, not just the matches, as bm25 does.
    m_averageLength = double(tokens) / double(m_rowCount);
    // With one phrase, the rows holding it are the matches themselves; with more, each is
    // counted over the whole table, as bm25 does.
    m_idf.clear();
    if (m_phrases > 1) {
        for (int phrase = 0; phrase < m_phrases && m_failure == SQLITE_OK; ++phrase) {
            sqlite3_int64 rowsHolding = 0;
            // xQueryPhrase calls the callback once per row that holds the phrase, so the counter
            // ends as that row count.
            m_failure = api->xQueryPhrase(fts, phrase, &rowsHolding,
                                          [](const Fts5ExtensionApi *, Fts5Context *, void *count) {
                                              ++*static_cast<sqlite3_int64 *>(count);
                                              return SQLITE_OK;
                                          });
            m_idf.push_back(phraseWeight(rowsHolding));
        }
    }
}

void ContentIndexRanking::collectRow(const Fts5ExtensionApi *api, Fts5Context *fts)
{
    if (m_failure != SQLITE_OK)
        return;
    if (!m_started)
        startQuery(api, fts);
    // These starting indices locate this row's hits and frequencies, so its hits can be cut off
    // later.
    const size_t firstHit = m_hits.size();
    const size_t firstFrequency = m_frequencies.size();
    for (int phrase = 0; phrase < m_phrases && m_failure == SQLITE_OK; ++phrase) {
        Fts5PhraseIter iterator;
        int column = -1;
        int offset = 0;
        int hits = 0;
        m_failure = api->xPhraseFirst(fts, phrase, &iterator, &column, &offset);
        // A column of -1 means the phrase has no further instances in this row.
        for (; m_failure == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &iterator, &column, &offset)) {
            ++hits;
            if (column == ContentIndexSnippet::column)
                m_hits.push_back({offset, phrase, m_phraseTokens[phrase]});
        }
        // The frequency counts instances in every column, while m_hits keeps only those in the
        // text column.
        m_frequencies.push_back(double(hits));
    }
    // FTS5 lists the hits of all phrases by position, the first phrase first at a tie.
    if (m_phrases > 1)
        std::sort(m_hits.begin() + firstHit, m_hits.end(), [](const auto &x, const auto &y) {
            // The hits were gathered phrase by phrase, so this sort restores FTS5's position order
            // within the row.
            return x.offset < y.offset || (x.offset == y.offset && x.phrase < y.phrase);
        });
    const sqlite3_int64 rowid = api->xRowid(fts);
    const Lengths lengths = m_failure == SQLITE_OK ? rowLengths(rowid) : Lengths{};
    // A length of -1 means no docsize record was found, which is reported as corruption.
    if (lengths.row < 0 && m_failure == SQLITE_OK)
        m_failure = SQLITE_CORRUPT_VTAB;
    if (m_failure != SQLITE_OK)
        return;

    // The hits are kept only for rows that can still be among the best: those whose value
    // is not clearly below the limit-th best so far. With one phrase the value leaves out
    // the phrase's weight, the same factor in every score, known only after the pass; a
    // margin far wider than rounding keeps every row whose score could tie.
    double value = 0.0;
    for (int phrase = 0; phrase < m_phrases; ++phrase) {
        const double weight = termWeight(m_frequencies[firstFrequency + size_t(phrase)], lengths.row);
        value += m_phrases == 1 ? weight : m_idf[phrase] * weight;
    }
    const bool full = m_bestValues.size() >= size_t(m_limit);
    // Example with limit 2 and a heap holding 3.0 and 5.0: the top is 3.0 and the threshold is
    // 2.999999997. A value of 2.9999999999 keeps its hits, while 2.5 loses them.
    const bool keep = !full || value >= m_bestValues.top() * (1 - 1e-9);
    if (!full) {
        m_bestValues.push(value);
    } else if (value > m_bestValues.top()) {
        m_bestValues.pop();
        m_bestValues.push(value);
    }
    if (!keep)
        m_hits.resize(firstHit);
    // The match is recorded even when its hits are dropped, because best() still scores every row.
    m_matches.push_back({rowid, lengths, firstHit, m_hits.size() - firstHit, keep});
}

double ContentIndexRanking::termWeight(double frequency, int rowLength) const
{
    // bm25 as FTS5 computes it, in the same order of operations, so that the doubles and
    // with them the order of the rows are exactly FTS5's.
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    const double length = double(rowLength);
    // Example: frequency 1 in a row of average length gives 2.2 / (1 + 1.2 × 1) = 1.
    return (frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * length / m_averageLength));
}

double ContentIndexRanking::phraseWeight(sqlite3_int64 rowsHolding) const
{
    // Example: with 100 rows and 10 holding the phrase, log(90.5 / 10.5) ≈ 2.15. With 10 rows and
    // 6 holding it, the log is negative, so the weight falls to 1e-6.
    const double value = std::log((m_rowCount - rowsHolding + 0.5) / (rowsHolding + 0.5));
    return value <= 0.0 ? 1e-6 : value;
}

QList<ContentIndexRanking::Ranked> ContentIndexRanking::best()
{
    if (m_failure != SQLITE_OK || m_matches.empty())
        return {};

    // With one phrase, the rows holding it are the matches themselves.
    if (m_phrases == 1)
        m_idf = {phraseWeight(sqlite3_int64(m_matches.size()))};
    struct Scored
    {
        double score;
        sqlite3_int64 rowid;
        size_t match;
    };
    std::vector<Scored> scored;
    scored.reserve(m_matches.size());
    for (size_t row = 0; row < m_matches.size(); ++row) {
        // Frequencies are laid out m_phrases per match, in match order.
        const double *frequency = &m_frequencies[row * size_t(m_phrases)];
        double score = 0.0;
        for (int phrase = 0; phrase < m_phrases; ++phrase)
            score += m_idf[phrase] * termWeight(frequency[phrase], m_matches[row].lengths.row);
        // Negating the score makes an ascending sort put the best rows first, with ties going to
        // the smaller rowid.
        scored.push_back({-1.0 * score, m_matches[row].rowid, row});
    }
    // When there are fewer matches than the limit, all of them are returned.
    const size_t count = std::min(scored.size(), size_t(m_limit));
    std::partial_sort(scored.begin(), scored.begin() + count, scored.end(), [](const Scored &x, const Scored &y) {
        return x.score < y.score || (x.score == y.score && x.rowid < y.rowid);
    });
    QList<Ranked> ranked;
    ranked.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Match &match = m_matches[scored[i].match];
        if (!match.hitsKept) { // cannot be: the margin keeps them
            m_failure = SQLITE_INTERNAL;
            return {};
        }
        const auto hits = m_hits.begin() + qsizetype(match.firstHit);
        ranked << Ranked{match.rowid, match.lengths.text,
                         std::vector<ContentIndexSnippet::Hit>(hits, hits + qsizetype(match.hitCount))};
    }
    return ranked;
}

ContentIndexRanking::Lengths ContentIndexRanking::rowLengths(sqlite3_int64 rowid)
{
    // A cached entry is used only when its row length is known (not -1).
    if (rowid >= 0 && rowid < sqlite3_int64(m_lengths.size()) && m_lengths[rowid].row >= 0)
        return m_lengths[rowid];
    const Lengths lengths = readRowLengths(rowid);
    // Entries are cached only while the full copy is loaded and the rowid is below maxKeptRowid,
    // which bounds the vector's size.
    if (m_lengthsLoaded && lengths.row >= 0 && rowid >= 0 && rowid < maxKeptRowid) {
        if (rowid >= sqlite3_int64(m_lengths.size()))
            m_lengths.resize(size_t(rowid) + 1024);
        m_lengths[rowid] = lengths;
    }
    return lengths;
}

ContentIndexRanking::Lengths ContentIndexRanking::readRowLengths(sqlite3_int64 rowid)
{
    if (!m_lengthOfRow &&
        sqlite3_prepare_v3(m_db, "SELECT sz FROM content_fts_docsize WHERE id = ?", -1,
                           SQLITE_PREPARE_PERSISTENT, &m_lengthOfRow, nullptr) != SQLITE_OK)
        return {};
    sqlite3_bind_int64(m_lengthOfRow, 1, rowid);
    Lengths lengths;
    // With no docsize row, the default Lengths of -1 are returned.
    if (sqlite3_step(m_lengthOfRow) == SQLITE_ROW)
        lengths = decodeSizes(static_cast<const unsigned char *>(sqlite3_column_blob(m_lengthOfRow, 0)),
                                       sqlite3_column_bytes(m_lengthOfRow, 0));
    // Resetting lets the persistent statement be bound again for the next row.
    sqlite3_reset(m_lengthOfRow);
    return lengths;
}

void ContentIndexRanking::rowWritten(sqlite3_int64 rowid)
{
    if (!m_lengthsLoaded)
        return;
    // Clearing the entry forces rowLengths() to read the new record from the database and cache it
    // again.
    if (rowid < sqlite3_int64(m_lengths.size()))
        m_lengths[rowid] = {};
    rowLengths(rowid);
}

void ContentIndexRanking::rowDeleted(sqlite3_int64 rowid)
{
    if (rowid >= 0 && rowid < sqlite3_int64(m_lengths.size()))
        m_lengths[rowid] = {};
}

void ContentIndexRanking::forgetLengths()
{
    // With the flag cleared, the next begin() reloads the whole copy.
    m_lengthsLoaded = false;
    m_lengths.clear();
}

qint64 ContentIndexRanking::dataVersion()
{
    if (!m_dataVersion &&
        sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion, nullptr) !=
            SQLITE_OK)
        return -1;
    const qint64 version = sqlite3_step(m_dataVersion) == SQLITE_ROW ? sqlite3_column_int64(m_dataVersion, 0) : -1;
    sqlite3_reset(m_dataVersion);
    return version;
}

void ContentIndexRanking::loadLengthsIfStale()
{
    // Another connection's commit changes the data version; this connection's own writes
    // keep the copy current through rowWritten() and rowDeleted().
    const qint64 version = dataVersion();
    if (m_lengthsLoaded && version == m_lengthsVersion)
        return;
    m_lengths.clear();
    m_lengthsLoaded = false;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT id, sz FROM content_fts_docsize", -1, &statement, nullptr) != SQLITE_OK)
        return; // each row's length is read when it is met
    bool complete = true;
    // Any step result other than a row or done stops the load.
    for (int rc; (rc = sqlite3_step(statement)) != SQLITE_DONE;) {
        if (rc != SQLITE_ROW) {
            complete = false;
            break;
        }
        const sqlite3_int64 rowid = sqlite3_column_int64(statement, 0);
        // Rowids outside the kept range are skipped, and rowLengths() reads them one by one when
        // they are met.
        if (rowid < 0 || rowid >= maxKeptRowid)
            continue; // read when met
        if (rowid >= sqlite3_int64(m_lengths.size()))
            m_lengths.resize(size_t(rowid) + 1024);
        m_lengths[rowid] = decodeSizes(static_cast<const unsigned char *>(sqlite3_column_blob(statement, 1)),
                                                sqlite3_column_bytes(statement, 1));
    }
    sqlite3_finalize(statement);
    if (!complete) {
        // A partial copy is discarded, so every row is then read from the database instead.
        m_lengths.clear();
        return;
    }
    m_lengthsLoaded = true;
    // The version at load time is what the next begin() compares against to decide whether to
    // reload.
    m_lengthsVersion = version;
}
