/*
 * Checks that ContentIndexConnection::search returns the same paths, in the same order and with
 * the same snippets, as FTS5 gives for the same query. rankedByFts5 opens a second raw sqlite3
 * connection on the same database file and runs a bm25-ranked MATCH with FTS5's own snippet
 * function. searched turns the connection's results into the same Ranked pairs, so the two lists
 * compare with ==. Each test fills the index through upsert, then compares the two for several
 * queries and limits. SetUp sets the UI language and opens the connection before any test body
 * runs.
 */
#include "CjkBigramTokenizer.h"
#include "ContentIndexQuery.h"
#include "IndexTestSupport.h"
#include "Localization.h"
#include "ScopedLanguage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sqlite3.h>

using namespace IndexTest;

namespace {

// Defaulted == compares both the path and the snippet, so a list comparison fails on any
// difference in order, membership or snippet text.
struct Ranked
{
    QString path;
    QString snippet;
    bool operator==(const Ranked &other) const = default;
};

// Lets gtest print the rows of both lists when an EXPECT_EQ on them fails.
std::ostream &operator<<(std::ostream &out, const Ranked &row)
{
    return out << row.path.toStdString() << " | " << row.snippet.toStdString();
}

class WordRanking : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        path = TestSupport::root() + QStringLiteral("/data/content-index.sqlite");
        connection.open(path);
    }

    QList<Ranked> searched(const QString &query, int limit)
    {
        QList<Ranked> rows;
        for (const auto &row : connection.search(query, limit))
            rows << Ranked{row.path, row.snippet};
        return rows;
    }

    // What FTS5 itself gives for the query: its bm25 order and its snippets, read on a
    // connection of its own.
    QList<Ranked> rankedByFts5(const QString &query, int limit)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The tokenizer is registered on this connection before the statement is prepared, so
        // content_fts can be read here the way the index's own connection reads it.
        CjkBigramTokenizer::registerOn(db);
        sqlite3_stmt *statement = nullptr;
        // The snippet call takes column 2 with '[' and ']' around hits, '…' for cut text and a
        // 30-token window. ORDER BY rank is FTS5's bm25 order, and LIMIT truncates it the same way
        // search is asked to.
        sqlite3_prepare_v2(db,
                           "SELECT d.path, snippet(content_fts, 2, '[', ']', '…', 30)\n"
                           "FROM content_fts JOIN documents d ON d.id = content_fts.rowid\n"
                           "WHERE content_fts MATCH ? ORDER BY rank LIMIT ?",
                           -1, &statement, nullptr);
        const QByteArray expression = ContentIndexQuery::ftsExpression(query).toUtf8();
        // SQLITE_TRANSIENT makes SQLite keep its own copy of the expression bytes.
        sqlite3_bind_text(statement, 1, expression.constData(), int(expression.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 2, limit);
        QList<Ranked> rows;
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows << Ranked{QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                           QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)))};
        sqlite3_finalize(statement);
        // The second connection is closed on every call, so each comparison opens the file afresh
        // and reads what is committed at that moment.
        sqlite3_close(db);
        return rows;
    }

    QString path;
    ContentIndexConnection connection;
};

// Puts `word` at every position where i % 7 == 3 and `filler` everywhere else. For example, count
// 10 gives "f f f w f f f f f f"; count 400 holds the word 57 times (i = 3, 10, …, 395).
QString words(const QString &word, int count, const QString &filler)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << (i % 7 == 3 ? word : filler);
    return parts.join(u' ');
}

} // namespace

TEST_F(WordRanking, OrderAndSnippetsAreExactlyFts5s)
{
    QList<ContentIndexDocument> documents;
    // Equal texts score equally: their order among themselves is FTS5's too.
    for (int i = 0; i < 6; ++i)
        documents << document(QStringLiteral("/t/same%1.txt").arg(i), "alpha beta gamma. Delta alpha");
    // Covers a lone hit, a hit only in the path name, a long text with many hits, a hit at the
    // very end, accents, mixed CJK text, hyphenated words, prefixes and runs of blanks.
    documents << document("/t/short.txt", "alpha")
              << document("/t/name-alpha.txt", "nothing of the word here")
              << document("/t/long.txt", words("alpha", 400, "filler"))
              << document("/t/sentences.txt",
                          "One two three four five six seven eight nine ten eleven twelve thirteen "
                          "fourteen fifteen sixteen. Seventeen alpha: nineteen twenty alpha beta "
                          "twentytwo twentythree twentyfour twentyfive twentysix twentyseven "
                          "twentyeight twentynine thirty thirtyone thirtytwo alpha")
              << document("/t/end.txt", words("filler", 60, "more") + " alpha")
              << document("/t/accents.txt", "Café alpha résumé naïve alphabet\tbeta.\n\nGamma")
              << document("/t/chinese.txt", "中文 alpha 混合 beta 文本。alpha")
              << document("/t/multi.txt", "e-mail alpha e mail beta email-alpha e-mail")
              << document("/t/prefix.txt", "alphabet alphas alpha betamax beta")
              << document("/t/spaces.txt", "   alpha   .   beta  :  gamma   ");
    for (const auto &doc : documents)
        connection.upsert(doc);

    for (const QString query : {"alpha", "beta", "alpha beta", "gamma", "e-mail", "e mail", "alph",
                                "filler", "café", "naive", "nothing"}) {
        // The smaller limits check that cutting the list keeps exactly FTS5's top rows, ties
        // included.
        for (const int limit : {100, 3, 1}) {
            SCOPED_TRACE(query.toStdString() + " limit " + std::to_string(limit));
            const QList<Ranked> expected = rankedByFts5(query, limit);
            // Every query must match at least one document, so two empty lists can never make the
            // comparison pass.
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(searched(query, limit), expected);
        }
    }
}

TEST_F(WordRanking, SnippetsOfGeneratedTextsAreExactlyFts5s)
{
    // Words and separators of every kind the snippet reading tells apart, at every offset
    // of the blocks it reads at once: sentence ends before blanks, colons, tabs and line
    // ends, digits, capitals, runs of blanks, and texts that turn to other scripts late.
    const QStringList separators = {" ", "  ", ". ", ": ", ".\n", ", ", "\t", "-", ":\t", " . ", "..  "};
    const QStringList words = {"kiwi", "a", "Pear", "fig7", "x", "plum", "apricots", "B2", "cherry", "2024"};
    std::uint32_t seed = 7;
    // A linear congruential step with seed 7 that wraps modulo 2^32 in uint32 and uses the bits
    // above the lowest 8, so every run builds the same 60 texts.
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(below));
    };
    for (int i = 0; i < 60; ++i) {
        // On average one text in three starts with a separator, so a text can begin with a blank,
        // a dot or a tab.
        QString text = next(3) == 0 ? separators[next(separators.size())] : QString();
        const int count = 5 + next(120);
        for (int w = 0; w < count; ++w)
            text += words[next(words.size())] + separators[next(separators.size())];
        // Texts 4, 9, …, 59 (12 of the 60) end with a Latin word with an umlaut, then CJK, then a
        // last hit.
        if (i % 5 == 4)
            text += QStringLiteral("über 中文 kiwi");
        connection.upsert(document(QStringLiteral("/g/%1.txt").arg(i), text));
    }
    for (const QString query : {"kiwi", "plum", "kiwi plum", "2024"}) {
        SCOPED_TRACE(query.toStdString());
        const QList<Ranked> expected = rankedByFts5(query, 100);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(searched(query, 100), expected);
    }
}

TEST_F(WordRanking, StaysExactAcrossWritesAndRemovals)
{
    for (int i = 0; i < 20; ++i)
        connection.upsert(document(QStringLiteral("/w/%1.txt").arg(i), words("kiwi", 10 + 7 * i, "pear")));
    EXPECT_EQ(searched("kiwi", 5), rankedByFts5("kiwi", 5));

    // Rewritten rows change length and rowid; removed ones must not come back.
    for (int i = 0; i < 20; i += 3)
        connection.upsert(document(QStringLiteral("/w/%1.txt").arg(i), words("kiwi", 200 - 5 * i, "fig")));
    // The removed document must be missing from both result lists, not only from one of them.
    connection.removeUnder("/w/1.txt");
    EXPECT_EQ(searched("kiwi", 100), rankedByFts5("kiwi", 100));

    // Another connection rewrites the newest row: it takes the same rowid with another
    // length, which this connection must see.
    connection.upsert(document("/w/last.txt", "kiwi " + QString("plum ").repeated(300)));
    EXPECT_EQ(searched("kiwi", 100), rankedByFts5("kiwi", 100));
    {
        // The other connection is scoped so it is gone before this connection searches. Its writes
        // to /w/last.txt and /w/other.txt must show up here.
        ContentIndexConnection other;
        other.open(path);
        other.upsert(document("/w/last.txt", "kiwi kiwi"));
        other.upsert(document("/w/other.txt", "kiwi kiwi kiwi"));
    }
    const QList<Ranked> all = searched("kiwi", 100);
    EXPECT_EQ(all, rankedByFts5("kiwi", 100));
    // This path was written only through the other connection, so its presence shows that this
    // connection read the new rows.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Ranked &row) { return row.path == "/w/other.txt"; }));
}
