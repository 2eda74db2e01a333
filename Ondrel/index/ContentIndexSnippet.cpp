#include "ContentIndexSnippet.h"

#include "CjkBigramTokenizer.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Scores windows of `windowTokens` tokens over the hits: 1,000 for each phrase a window
// meets, 1 for each further hit. Windows are asked for in the order of their first token,
// so the hits inside are found by moving two indexes forward, and counts per phrase come
// from running totals: a common word's hundreds of hits cost one pass, not one each.
class WindowScorer
{
public:
    explicit WindowScorer(const std::vector<Hit> &hits, int columnTokens)
        : m_hits(hits), m_columnTokens(columnTokens), m_stride(hits.size() + 1)
    {
        for (const Hit &hit : hits)
            m_phrases = std::max(m_phrases, hit.phrase + 1);
        m_totals.assign(size_t(m_phrases) * m_stride, 0);
        for (int phrase = 0; phrase < m_phrases; ++phrase) {
            int *totals = m_totals.data() + size_t(phrase) * m_stride;
            for (size_t k = 0; k < hits.size(); ++k)
                totals[k + 1] = totals[k] + (hits[k].phrase == phrase ? 1 : 0);
        }
    }

    // The window from token `from` (never less than the one asked before), moved to centre
    // its hits inside the column.
    Window at(int from)
    {
        const qint64 end = qint64(from) + windowTokens;
        while (m_begin < m_hits.size() && m_hits[m_begin].offset < from)
            ++m_begin;
        m_past = std::max(m_past, m_begin);
        while (m_past < m_hits.size() && m_hits[m_past].offset < end)
            ++m_past;
        if (m_begin == m_past)
            return {0, centred(-1, 0)};
        int score = 0;
        for (int phrase = 0; phrase < m_phrases; ++phrase) {
            const int *totals = m_totals.data() + size_t(phrase) * m_stride;
            if (const int count = totals[m_past] - totals[m_begin])
                score += 1000 + count - 1;
        }
        const Hit &last = m_hits[m_past - 1];
        return {score, centred(m_hits[m_begin].offset, last.offset + last.phraseTokens)};
    }

private:
    int centred(int first, int last) const
    {
        qint64 start = first - (windowTokens - (last - first)) / 2;
        if (start + windowTokens > m_columnTokens)
            start = m_columnTokens - windowTokens;
        return int(std::max<qint64>(start, 0));
    }

    const std::vector<Hit> &m_hits;
    int m_columnTokens;
    size_t m_stride;
    int m_phrases = 0;
    std::vector<int> m_totals; // per phrase: its hits among the first k
    size_t m_begin = 0; // the first hit at or after the last window's start
    size_t m_past = 0;  // the first hit after the last window
};

// The first token of the window to show.
int bestStart(const std::vector<Token> &tokens, const std::vector<Hit> &hits, int columnTokens)
{
    std::vector<int> sentences;
    for (size_t position = 0; position < tokens.size(); ++position)
        if (tokens[position].startsSentence)
            sentences.push_back(int(position));
    // Hits propose windows from their own token, sentences from the sentence's first one:
    // two sequences that each only move forward.
    WindowScorer aroundHits(hits, columnTokens);
    WindowScorer fromSentences(hits, columnTokens);
    int bestScore = 0;
    int best = 0;
    int scoredSentence = -1; // hits in one sentence propose its window once
    for (const Hit &hit : hits) {
        const Window around = aroundHits.at(hit.offset);
        if (around.score > bestScore) {
            bestScore = around.score;
            best = around.start;
        }
        if (sentences.empty() || columnTokens <= windowTokens)
            continue;
        // The sentence the hit is in (the last one starting at or before it).
        const auto after = std::upper_bound(sentences.begin(), sentences.end(), hit.offset);
        const int sentence = after == sentences.begin() ? sentences.front() : *(after - 1);
        if (sentence < hit.offset && sentence != scoredSentence) {
            scoredSentence = sentence;
            const int score = fromSentences.at(sentence).score + (sentence == 0 ? 120 : 100);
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

enum ByteKind : unsigned char { Other, TokenByte, NonAscii };

// What each byte is to the word tokenizer on ASCII text: letters and digits make tokens.
constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        if (c >= 0x80)
            kinds[size_t(c)] = NonAscii;
        else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            kinds[size_t(c)] = TokenByte;
    }
    return kinds;
}();

// Splits an ASCII text into tokens as it is read, a block at a time or a byte at a time,
// keeping whether a token is open across the steps.
class AsciiSplitter
{
public:
    explicit AsciiSplitter(Reading &reading) : m_reading(reading) {}

    // Takes the bytes [at, at + 16) when none is outside ASCII; false when they hold one.
    // Sets `done` once the tokens wanted are there.
    bool block(const unsigned char *bytes, int at, bool &done)
    {
#if defined(__SSE2__)
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        if (_mm_movemask_epi8(v) != 0)
            return false;
        // As signed bytes every ASCII byte is positive, so plain comparisons tell ranges.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
        const unsigned inToken = unsigned(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        const unsigned before = ((inToken << 1) | (m_open ? 1u : 0u)) & 0xFFFFu;
        unsigned changes = inToken ^ before; // a token starts or ends at each of these bytes
        while (changes) {
            const int bit = std::countr_zero(changes);
            changes &= changes - 1;
            if (inToken & (1u << bit)) {
                m_open = true;
                m_start = at + bit;
            } else if (close(at + bit)) {
                done = true;
                return true;
            }
        }
        m_open = (inToken & 0x8000u) != 0;
        return true;
#else
        (void)bytes;
        (void)at;
        (void)done;
        return false;
#endif
    }

    // Takes one byte; false at a byte outside ASCII. Sets `done` as block() does.
    bool byte(const unsigned char *bytes, int at, bool &done)
    {
        switch (byteKinds[bytes[at]]) {
        case NonAscii:
            return false;
        case TokenByte:
            if (!m_open) {
                m_open = true;
                m_start = at;
            }
            return true;
        case Other:
            if (m_open)
                done = close(at);
            return true;
        }
        return true;
    }

    // The end of the text closes a token still open.
    void finish(int size)
    {
        if (m_open)
            close(size);
    }

private:
    // Adds the open token, ending before `end`; true once the tokens wanted are there.
    bool close(int end)
    {
        m_open = false;
        std::vector<Token> &tokens = *m_reading.tokens;
        tokens.push_back({m_start, end, startsSentence(m_reading.text, m_start, tokens.empty())});
        return tokens.size() >= m_reading.wanted;
    }

    Reading &m_reading;
    bool m_open = false;
    int m_start = 0;
};

// The tokens of a text of ASCII characters only, where the index's word tokenizer makes
// a token of each run of ASCII letters and digits; false (and no tokens) at the first
// other byte met before the tokens wanted are read, where the tokenizer itself must read
// the text. Blocks of 16 ASCII bytes are split at once; the rest byte by byte.
bool readAsciiTokens(Reading &reading, int size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(reading.text);
    AsciiSplitter splitter(reading);
    bool done = false;
    int at = 0;
    for (; at + 16 <= size && splitter.block(bytes, at, done); at += 16) {
        if (done)
            return true;
    }
    for (; at < size; ++at) {
        if (!splitter.byte(bytes, at, done)) {
            reading.tokens->clear();
            return false;
        }
        if (done)
            return true;
    }
    splitter.finish(size);
    return true;
}

} // namespace

WordTokenizer::WordTokenizer(sqlite3 *db)
{
    fts5_api *api = CjkBigramTokenizer::fts5Api(db);
    void *userData = nullptr;
    if (!api || api->xFindTokenizer(api, CjkBigramTokenizer::wordsName, &userData, &m_tokenizer) != SQLITE_OK ||
        m_tokenizer.xCreate(userData, nullptr, 0, &m_instance) != SQLITE_OK)
        m_instance = nullptr;
}

WordTokenizer::~WordTokenizer()
{
    if (m_instance)
        m_tokenizer.xDelete(m_instance);
}

int WordTokenizer::read(const char *text, int size, size_t wanted, std::vector<Token> &tokens) const
{
    Reading reading{text, &tokens, wanted};
    if (readAsciiTokens(reading, size))
        return SQLITE_OK;
    if (!m_instance)
        return SQLITE_ERROR;
    const int rc = m_tokenizer.xTokenize(m_instance, &reading, FTS5_TOKENIZE_AUX, text, size, readToken);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int snippet(const WordTokenizer &tokenizer, const char *text, int size, const std::vector<Hit> &hits,
            int columnTokens, QByteArray *out)
{
    int wanted = windowTokens;
    for (const Hit &hit : hits) {
        if (hit.offset > columnTokens)
            return SQLITE_CORRUPT_VTAB;
        wanted = std::max(wanted, hit.offset + hit.phraseTokens + windowTokens);
    }
    std::vector<Token> tokens;
    tokens.reserve(size_t(std::min(columnTokens, wanted)) + 1);
    if (const int rc = tokenizer.read(text, size, size_t(wanted) + 1, tokens))
        return rc;
    *out = make(text, size, tokens, hits, columnTokens);
    return SQLITE_OK;
}

} // namespace ContentIndexSnippet
