#pragma once

#include <sqlite3.h>

#include <QByteArray>

#include <vector>

// The snippet of a word search's row: the text of `content_fts`'s "text" column around its
// best hits, exactly as FTS5's `snippet(content_fts, 2, '[', ']', '…', 30)` gives it, but
// from the hits the ranking pass already read and one reading of the text, where FTS5
// reads the text twice and asks for every hit once per other hit. ASCII texts are split
// without the tokenizer: for them, its tokens are the runs of ASCII letters and digits.
//
// The window of 30 tokens is chosen as FTS5 chooses it: each hit proposes the window
// centred on the hits around it, and the sentence it is in proposes one starting at the
// sentence (worth 100 more, 120 at the start of the text); a window scores 1,000 for each
// phrase it holds and 1 for each further hit; the first best wins.
namespace ContentIndexSnippet {

constexpr int column = 2;
constexpr int windowTokens = 30;

struct Hit
{
    int offset; // token position in the column
    int phrase;
    int phraseTokens;
};

struct Token
{
    int start; // byte offsets in the text
    int end;
    bool startsSentence;
};

// The snippet of `text`, split into `tokens`, with `hits` in FTS5's order (by offset, then
// phrase). `columnTokens` is the column's size as the index stored it.
QByteArray make(const char *text, int size, const std::vector<Token> &tokens,
                const std::vector<Hit> &hits, int columnTokens);

// The index's word tokenizer, as FTS5 runs it for the table, on one connection.
class WordTokenizer
{
public:
    explicit WordTokenizer(sqlite3 *db);
    ~WordTokenizer();
    WordTokenizer(const WordTokenizer &) = delete;
    WordTokenizer &operator=(const WordTokenizer &) = delete;

    bool isValid() const { return m_instance != nullptr; }

    // Appends the first `wanted` tokens of `text` (all when it has fewer); an SQLite error
    // code, or SQLITE_OK.
    int read(const char *text, int size, size_t wanted, std::vector<Token> &tokens) const;

private:
    fts5_tokenizer m_tokenizer{};
    Fts5Tokenizer *m_instance = nullptr;
};

// Sets `out` to the snippet of the row whose "text" column is `text`; an SQLite error
// code (SQLITE_CORRUPT_VTAB for a hit past the column's end), or SQLITE_OK.
int snippet(const WordTokenizer &tokenizer, const char *text, int size, const std::vector<Hit> &hits,
            int columnTokens, QByteArray *out);

} // namespace ContentIndexSnippet
