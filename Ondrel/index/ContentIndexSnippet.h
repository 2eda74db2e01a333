#pragma once

#include <sqlite3.h>

#include <QByteArray>

#include <vector>

// The snippet of a word search's row: the text of `content_fts`'s "text" column around its
// best hits, exactly as FTS5's `snippet(content_fts, 2, '[', ']', '…', 30)` gives it, but
// from one reading of the text instead of two and without asking FTS5 for every hit once
// per other hit.
//
// The window of 30 tokens is chosen as FTS5 chooses it: each hit proposes the window
// centred on the hits around it, and the sentence it is in proposes one starting at the
// sentence (worth 100 more, 120 at the start of the text); a window scores 1,000 for each
// phrase it holds and 1 for each further hit; the first best wins.
namespace ContentIndexSnippet {

constexpr const char *functionName = "marovel_snippet";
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

// Adds `marovel_snippet(content_fts)` to the connection's FTS5; false when it has none.
bool registerOn(sqlite3 *db);

} // namespace ContentIndexSnippet
