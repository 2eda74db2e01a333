#include "ContentIndexSnippet.h"

#include <algorithm>

namespace ContentIndexSnippet {

namespace {

constexpr char openMark[] = "[";
constexpr char closeMark[] = "]";
constexpr char ellipsis[] = "…";

struct Window
{
    int score;
    int start; // the window moved to centre its hits, inside the column
};

// The hits in [from, from + windowTokens): 1,000 for each phrase met, 1 for each further hit.
Window scoreWindow(const std::vector<Hit> &hits, int from, int columnTokens, std::vector<char> &seen)
{
    const qint64 end = qint64(from) + windowTokens;
    auto hit = std::lower_bound(hits.begin(), hits.end(), from,
                                [](const Hit &h, int offset) { return h.offset < offset; });
    std::fill(seen.begin(), seen.end(), 0);
    int score = 0;
    int first = -1;
    int last = 0;
    for (; hit != hits.end() && hit->offset < end; ++hit) {
        score += seen[hit->phrase] ? 1 : 1000;
        seen[hit->phrase] = 1;
        if (first < 0)
            first = hit->offset;
        last = hit->offset + hit->phraseTokens;
    }
    qint64 start = first - (windowTokens - (last - first)) / 2;
    if (start + windowTokens > columnTokens)
        start = columnTokens - windowTokens;
    return {score, int(std::max<qint64>(start, 0))};
}

// The first token of the window to show.
int bestStart(const std::vector<Token> &tokens, const std::vector<Hit> &hits, int columnTokens)
{
    std::vector<int> sentences;
    for (size_t position = 0; position < tokens.size(); ++position)
        if (tokens[position].startsSentence)
            sentences.push_back(int(position));
    int phrases = 0;
    for (const Hit &hit : hits)
        phrases = std::max(phrases, hit.phrase + 1);
    std::vector<char> seen(size_t(phrases), 0);
    int bestScore = 0;
    int best = 0;
    for (const Hit &hit : hits) {
        const Window around = scoreWindow(hits, hit.offset, columnTokens, seen);
        if (around.score > bestScore) {
            bestScore = around.score;
            best = around.start;
        }
        if (sentences.empty() || columnTokens <= windowTokens)
            continue;
        // The sentence the hit is in (the last one starting at or before it).
        const auto after = std::upper_bound(sentences.begin(), sentences.end(), hit.offset);
        const int sentence = after == sentences.begin() ? sentences.front() : *(after - 1);
        if (sentence < hit.offset) {
            const int score = scoreWindow(hits, sentence, columnTokens, seen).score + (sentence == 0 ? 120 : 100);
            if (score > bestScore) {
                bestScore = score;
                best = sentence;
            }
        }
    }
    return best;
}

// Walks the hits with overlapping ones taken together, as [start, end] token ranges.
class HitRanges
{
public:
    explicit HitRanges(const std::vector<Hit> &hits) : m_hits(hits) { next(); }

    int start() const { return m_start; }
    int end() const { return m_end; }

    void next()
    {
        m_start = m_end = -1;
        for (; m_next < m_hits.size(); ++m_next) {
            const Hit &hit = m_hits[m_next];
            const int end = hit.offset - 1 + hit.phraseTokens;
            if (m_start < 0) {
                m_start = hit.offset;
                m_end = end;
            } else if (hit.offset <= m_end) {
                m_end = std::max(m_end, end);
            } else {
                break;
            }
        }
    }

private:
    const std::vector<Hit> &m_hits;
    size_t m_next = 0;
    int m_start = -1;
    int m_end = -1;
};

} // namespace

QByteArray make(const char *text, int size, const std::vector<Token> &tokens, const std::vector<Hit> &hits,
                int columnTokens)
{
    const int rangeStart = bestStart(tokens, hits, columnTokens);
    const int rangeEnd = rangeStart + windowTokens - 1;
    QByteArray out;
    int copied = 0; // bytes of `text` handled so far
    const auto copyTo = [&](int offset) {
        out.append(text + copied, offset - copied);
        copied = offset;
    };
    if (rangeStart > 0)
        out += ellipsis;
    HitRanges ranges(hits);
    while (ranges.start() >= 0 && ranges.start() < rangeStart)
        ranges.next();
    const int lastToken = std::min(rangeEnd, int(tokens.size()) - 1);
    for (int position = rangeStart; position <= lastToken; ++position) {
        const Token &token = tokens[size_t(position)];
        if (rangeStart > 0 && position == rangeStart)
            copied = token.start;
        if (position == ranges.start()) {
            copyTo(token.start);
            out += openMark;
        }
        if (position == ranges.end()) {
            // A hit that began before the window is marked from the window's start.
            if (ranges.start() < rangeStart)
                out += openMark;
            copyTo(token.end);
            out += closeMark;
            ranges.next();
        }
        if (position == rangeEnd) {
            copyTo(token.end);
            if (position >= ranges.start() && position < ranges.end())
                out += closeMark;
        }
    }
    if (rangeEnd >= columnTokens - 1)
        copyTo(size);
    else
        out += ellipsis;
    return out;
}

namespace {

// Whether the token at byte `start` begins a sentence: the first one does, and one after a
// full stop or a colon and white space.
bool startsSentence(const char *text, int start, bool first)
{
    if (first)
        return true;
    int at = start - 1;
    char before = 0;
    for (; at >= 0; --at) {
        before = text[at];
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
            break;
    }
    return at != start - 1 && (before == '.' || before == ':');
}

struct Reading
{
    const char *text;
    std::vector<Token> *tokens;
    size_t wanted; // tokens past this many cannot be shown nor start a sentence of a hit
};

int readToken(void *context, int flags, const char *, int, int start, int end)
{
    if (flags & FTS5_TOKEN_COLOCATED)
        return SQLITE_OK;
    auto *reading = static_cast<Reading *>(context);
    reading->tokens->push_back({start, end, startsSentence(reading->text, start, reading->tokens->empty())});
    return reading->tokens->size() >= reading->wanted ? SQLITE_DONE : SQLITE_OK;
}

bool isAsciiTokenCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The tokens of a text of ASCII characters only, where the index's word tokenizer makes
// a token of each run of ASCII letters and digits; false (and no tokens) at the first
// other byte, where the tokenizer itself must read the text.
bool readAsciiTokens(Reading &reading, int size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(reading.text);
    std::vector<Token> &tokens = *reading.tokens;
    for (int at = 0; at < size;) {
        if (bytes[at] >= 0x80) {
            tokens.clear();
            return false;
        }
        if (!isAsciiTokenCharacter(bytes[at])) {
            ++at;
            continue;
        }
        const int start = at;
        while (at < size && isAsciiTokenCharacter(bytes[at]))
            ++at;
        if (at < size && bytes[at] >= 0x80) {
            tokens.clear();
            return false;
        }
        tokens.push_back({start, at, startsSentence(reading.text, start, tokens.empty())});
        if (tokens.size() >= reading.wanted)
            return true;
    }
    return true;
}

// marovel_snippet(content_fts, text): `text` is the row's stored text, the value FTS5 would
// read for the column itself.
void snippetFunction(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *context,
                     int argumentCount, sqlite3_value **arguments)
{
    if (argumentCount != 1) {
        sqlite3_result_error(context, "marovel_snippet() takes the row's text", -1);
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    int columnTokens = 0;
    int instances = 0;
    int rc = api->xColumnSize(fts, column, &columnTokens);
    if (rc == SQLITE_OK)
        rc = api->xInstCount(fts, &instances);
    std::vector<Hit> hits;
    int lastNeeded = windowTokens;
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int hitColumn = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &hitColumn, &offset);
        if (rc != SQLITE_OK || hitColumn != column)
            continue;
        if (offset > columnTokens) {
            rc = SQLITE_CORRUPT_VTAB;
            break;
        }
        const int phraseTokens = api->xPhraseSize(fts, phrase);
        hits.push_back({offset, phrase, phraseTokens});
        lastNeeded = std::max(lastNeeded, offset + phraseTokens + windowTokens);
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    std::vector<Token> tokens;
    tokens.reserve(size_t(std::min(columnTokens, lastNeeded)) + 1);
    Reading reading{text, &tokens, size_t(lastNeeded) + 1};
    if (!readAsciiTokens(reading, size))
        rc = api->xTokenize(fts, text, size, &reading, readToken);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    const QByteArray snippet = make(text, size, tokens, hits, columnTokens);
    sqlite3_result_text(context, snippet.constData(), int(snippet.size()), SQLITE_TRANSIENT);
}

fts5_api *fts5Api(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

} // namespace

bool registerOn(sqlite3 *db)
{
    fts5_api *api = fts5Api(db);
    return api && api->xCreateFunction(api, functionName, nullptr, snippetFunction, nullptr) == SQLITE_OK;
}

} // namespace ContentIndexSnippet
