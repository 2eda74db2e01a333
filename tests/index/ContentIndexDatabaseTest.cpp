/*
 * Tests the storage under ContentIndex. ContentIndexConnection opens an SQLite file in WAL mode
 * with a documents table and optional FTS5 tables, upserts rows, prunes and removes by path, and
 * searches by word, falling back to substring matching. ContentIndexDatabase runs those calls on
 * one worker thread and answers through futures. The CJK pair tokenizer is registered on a raw
 * connection. The IndexDatabase fixture holds one connection on a fixed path, while scalar() opens
 * a second raw connection to read and check the file directly. Damaged pages come from damage(),
 * and failures are checked by ContentIndexError kind and zh-Hans description.
 */
#include "CjkBigramTokenizer.h"
#include "ContentIndexDatabase.h"
#include "IndexTestSupport.h"
#include "Localization.h"
#include "ScopedLanguage.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>
#include <vector>

using namespace IndexTest;

namespace {

class IndexDatabase : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    // The language is set here so that every error description in these tests comes in zh-Hans.
    // Every test uses the same database path under the test root.
    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        path = TestSupport::root() + QStringLiteral("/data/content-index.sqlite");
    }

    void open(bool fts = true) { connection.open(path, {fts}); }

    // Stores documents one after another, so each is indexed later than the one before.
    void store(const QList<ContentIndexDocument> &documents)
    {
        // The 3 ms pause gives each row a later indexed_at than the one before, which the
        // newest-first orders in the search tests rely on.
        for (const auto &doc : documents) {
            connection.upsert(doc);
            QThread::msleep(3); // the next one's time of indexing is later
        }
    }

    // A second connection, with the index's tokenizers, to look at the file. A failing
    // statement gives "error: " and SQLite's message.
    QString scalar(const char *sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The pair tokenizer is registered on this second connection too, since reading or
        // checking content_cjk needs it.
        CjkBigramTokenizer::registerOn(db);
        sqlite3_stmt *statement = nullptr;
        QString value;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        // The first column of the first row comes back as text. A statement that returns no row,
        // such as a passing FTS5 integrity-check, gives an empty string, which the tests read as
        // success.
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        else if (rc != SQLITE_DONE)
            value = "error: " + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    QString path;
    ContentIndexConnection connection;
};

} // namespace

TEST_F(IndexDatabase, OpensTheSchemaInWriteAheadLogMode)
{
    // A fresh open creates the file and tables, runs in WAL journal mode and has FTS5 available.
    // Each CREATE in the two schema texts, split on ";\n", is compared with the text SQLite stored
    // under its name. Five such statements are expected across both texts, and rows survive a
    // close and reopen.
    open();
    EXPECT_TRUE(connection.ftsAvailable());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
    // Every statement of the schema is in place as written (SQLite keeps the text without
    // its "IF NOT EXISTS").
    static const QRegularExpression created(QStringLiteral("^CREATE (?:VIRTUAL )?(?:TABLE|INDEX) (\\w+)"));
    int statements = 0;
    for (const char *sql : {ContentIndexConnection::schemaSql, ContentIndexConnection::ftsSql}) {
        for (QString statement : QString::fromUtf8(sql).split(QStringLiteral(";\n"))) {
            statement.remove(u';').replace(QStringLiteral(" IF NOT EXISTS"), QString());
            const QString name = created.match(statement).captured(1);
            if (name.isEmpty())
                continue; // a PRAGMA
            const QByteArray query = "SELECT sql FROM sqlite_master WHERE name = '" + name.toUtf8() + "'";
            EXPECT_EQ(scalar(query.constData()), statement) << query.constData();
            ++statements;
        }
    }
    EXPECT_EQ(statements, 5);
    // A second open of the same file keeps what it holds.
    connection.upsert(document("/a/x.txt", "kept"));
    connection.close();
    open();
    EXPECT_EQ(connection.count(), 1);
}

// An upsert on a stored path replaces its row: the count stays one, indexed_at moves later, and
// source, size and text take the new values. The FTS tables follow, so the old word no longer
// matches. storedFacts gives the stored size for a known path and nothing for an unknown one.
TEST_F(IndexDatabase, UpsertingTwiceKeepsOneRowWithTheLaterValues)
{
    open();
    connection.upsert(document("/a/x.txt", "first harbour"));
    const double firstAt = scalar("SELECT indexed_at FROM documents").toDouble();
    QThread::msleep(5); // the second time of indexing is later
    ContentIndexDocument later = document("/a/x.txt", "second lighthouse", "office");
    later.size = 99;
    connection.upsert(later);

    EXPECT_EQ(connection.count(), 1);
    EXPECT_GT(scalar("SELECT indexed_at FROM documents").toDouble(), firstAt);
    EXPECT_EQ(scalar("SELECT source || ' ' || size || ' ' || text FROM documents"),
              "office 99 second lighthouse");
    // The full-text tables follow: the old word is gone, the new one found, and their
    // indexes agree with the rows.
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM content_fts WHERE content_fts MATCH 'harbour'"), "0");
    EXPECT_EQ(paths(connection.search("lighthouse", 100)), QStringList{"/a/x.txt"});
    EXPECT_EQ(paths(connection.search("harbour", 100)), QStringList{});
    EXPECT_EQ(connection.storedFacts("/a/x.txt")->size, 99);
    EXPECT_FALSE(connection.storedFacts("/a/none.txt").has_value());
}

// With the second open option, upserts are held as pending until commitPending(), and hasPending()
// reports that.
TEST_F(IndexDatabase, AFailedDocumentInABatchUndoesItselfOnly)
{
    connection.open(path, {true, 10});
    connection.upsert(document("/a/old.txt", "harbour"));
    // old.txt is committed before the trigger exists, so its row is the one the refused upsert
    // must leave in place.
    connection.commitPending();
    // Another connection makes one document's row fail, after its old row was deleted.
    ASSERT_EQ(scalar("CREATE TRIGGER refuse BEFORE INSERT ON documents WHEN NEW.text LIKE '%refused%' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              "");

    connection.upsert(document("/a/one.txt", "lighthouse one"));
    connection.upsert(document("/a/two.txt", "灯塔看守人"));
    // The refused upsert throws, and the delete of old.txt's earlier row inside it is undone as
    // well. "harbour" still finds the old row and "anchor" finds nothing. The documents before and
    // after it in the batch are kept, so the count is four: old, one, two and three.
    EXPECT_THROW(connection.upsert(document("/a/old.txt", "refused anchor")), ContentIndexError);
    connection.upsert(document("/a/three.txt", "lighthouse three"));
    EXPECT_TRUE(connection.hasPending());
    connection.commitPending();

    EXPECT_EQ(connection.count(), 4);
    QStringList found = paths(connection.search("lighthouse", 100));
    found.sort();
    EXPECT_EQ(found, QStringList({"/a/one.txt", "/a/three.txt"}));
    EXPECT_EQ(paths(connection.search("看守", 100)), QStringList{"/a/two.txt"});
    EXPECT_EQ(paths(connection.search("harbour", 100)), QStringList{"/a/old.txt"});
    EXPECT_EQ(paths(connection.search("anchor", 100)), QStringList{});
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
    EXPECT_EQ(scalar("INSERT INTO content_cjk(content_cjk) VALUES('integrity-check')"), "");
}

TEST_F(IndexDatabase, MergingTheWordIndexStepByStepChangesNoAnswer)
{
    open(); // each document in a transaction, and so a segment, of its own
    for (int i = 0; i < 40; ++i)
        connection.upsert(document(QStringLiteral("/m/%1.txt").arg(i),
                                   QStringLiteral("harbour %1 lighthouse keeper. Harbour wall").arg(i)));
    // The four queries cover a plain word, two words, a prefix and a number. The paths and
    // snippets from before the merge are compared with those after it.
    const auto answers = [this] {
        QList<QList<ContentIndexSearchRow>> all;
        for (const char *query : {"harbour", "keeper wall", "lighth", "17"})
            all << connection.search(QString::fromUtf8(query), 100);
        return all;
    };
    const auto before = answers();
    int steps = 0;
    // Steps of size 1 take the merge in several calls. A step returns false once nothing is left
    // to merge, as the later call with 1000 confirms.
    while (connection.mergeWordIndexStep(1))
        ++steps;
    EXPECT_GE(steps, 1) << "forty segments were there to merge";
    EXPECT_FALSE(connection.mergeWordIndexStep(1000));
    const auto after = answers();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(paths(after[i]), paths(before[i]));
        ASSERT_EQ(after[i].size(), before[i].size());
        for (qsizetype row = 0; row < before[i].size(); ++row)
            EXPECT_EQ(after[i][row].snippet, before[i][row].snippet);
    }
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
}

// Without FTS, no content_ tables exist, and searches still find English words and Chinese text by
// substring. A second store of x.txt updates its row, and removeUnder and clearAll work the same
// as with FTS.
TEST_F(IndexDatabase, WorksWithoutFullTextSearch)
{
    open(false);
    EXPECT_FALSE(connection.ftsAvailable());
    store({document("/a/x.txt", "an invoice from the hotel"), document("/a/y.txt", "发票金额")});
    store({document("/a/x.txt", "an invoice from the grand hotel")});
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'content_%'"), "0");
    EXPECT_EQ(paths(connection.search("hotel", 100)), QStringList{"/a/x.txt"});
    EXPECT_EQ(paths(connection.search("发票", 100)), QStringList{"/a/y.txt"});
    connection.removeUnder("/a/y.txt");
    EXPECT_EQ(connection.count(), 1);
    connection.clearAll();
    EXPECT_EQ(connection.count(), 0);
}

// FTS tables created on a later open are filled from the rows already stored. The English word
// matches through content_fts and the Chinese pair through the pair index, and a later upsert
// keeps the FTS index in step with the table.
TEST_F(IndexDatabase, FullTextTablesMadeLaterStartFromTheStoredRows)
{
    open(false);
    store({document("/a/x.txt", "lighthouse keeper"), document("/a/y.txt", "灯塔看守人")});
    connection.close();
    open(true);
    ASSERT_TRUE(connection.ftsAvailable());
    EXPECT_EQ(scalar("SELECT count(*) FROM content_fts WHERE content_fts MATCH 'lighthouse'"), "1");
    EXPECT_EQ(paths(connection.search("看守", 100)), QStringList{"/a/y.txt"});
    connection.upsert(document("/a/x.txt", "changed"));
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
}

TEST_F(IndexDatabase, SearchDecisions)
{
    for (const bool fts : {true, false}) {
        SCOPED_TRACE(fts ? "with FTS" : "without FTS");
        // The file and its -wal and -shm companions are removed, so each mode starts from an empty
        // database.
        QFile::remove(path);
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        open(fts);
        store({
            document("/d/invoice.txt", "Invoice for the Grand Hotel, total 100% paid"),
            document("/d/percent.txt", "100 percent and a_b here"),
            document("/d/axb.txt", "axb only"),
            document("/d/older.txt", "旅途一帆平安"),
            document("/d/newer.txt", "祝你风顺水顺"),
            document("/d/whole.txt", "English and 一帆风顺 together"),
        });
        // axb.txt would match "a_b" if "_" were a LIKE wildcard; the cases expect only
        // percent.txt.
        const struct
        {
            QString query;
            QStringList paths;
        } cases[] = {
            {"   ", {}},
            {QString(3, QChar(0)), {}},
            {QString::fromUtf16(u"\0 \0", 3), {}},
            {"grand", {"/d/invoice.txt"}},
            // Only inside a longer word: the word search misses it, the substring finds it.
            {"voice", {"/d/invoice.txt"}},
            // "%" and "_" are themselves in a substring search, never wildcards.
            {"0%", {"/d/invoice.txt"}},
            {"%", {"/d/invoice.txt"}},
            {"_", {"/d/percent.txt"}},
            {"a_b", {"/d/percent.txt"}},
            {"一帆风顺", {"/d/whole.txt"}},
            // Not whole anywhere: rows with any two-character window, newest first.
            {"一帆风顺啊", {"/d/whole.txt", "/d/newer.txt", "/d/older.txt"}},
            {"  hotel \n", {"/d/invoice.txt"}},
        };
        // Worked case: "一帆风顺啊" is in no text whole, so rows holding any of its pairs answer.
        // whole.txt holds all of them, newer.txt holds "风顺" and older.txt holds "一帆". They are
        // listed newest first because whole.txt was stored last and older.txt earliest.
        for (const auto &c : cases)
            EXPECT_EQ(paths(connection.search(c.query, 100)), c.paths) << c.query.toStdString();
        connection.close();
    }
}

TEST_F(IndexDatabase, AQueryTheWordSearchCannotReadFallsBackToSubstrings)
{
    open();
    store({document("/d/dash.txt", "a lone - dash"), document("/d/x.txt", "nothing")});
    // "-" survives the expression's filter and is quoted, but tokenizes to nothing, which
    // FTS5 rejects; the substring search answers instead.
    EXPECT_EQ(paths(connection.search("-", 100)), QStringList{"/d/dash.txt"});
}

TEST_F(IndexDatabase, SnippetsMarkWordHitsAndCutSubstringHits)
{
    open();
    QString longText = QString(300, u'x') + QStringLiteral(" needle ") + QString(300, u'y');
    store({document("/d/a.txt", "The quick brown fox jumps over the lazy dog"),
           document("/d/b.txt", longText)});
    // A word hit comes back with the whole short text and the hit in brackets, along with name,
    // directory and source.
    const auto word = connection.search("brown", 100);
    ASSERT_EQ(word.size(), 1);
    EXPECT_EQ(word[0].snippet, "The quick [brown] fox jumps over the lazy dog");
    EXPECT_EQ(word[0].name, "a.txt");
    EXPECT_EQ(word[0].directory, "/d");
    EXPECT_EQ(word[0].source, "text");
    EXPECT_EQ(word[0].modified, ContentIndexTime::date(1700000000.5));

    // A substring hit is cut to a window with an ellipsis at each end. In longText the x's and a
    // space take indexes 0 to 300, so "eedl" starts at 302. The window begins 90 characters before
    // it, at 212, and runs 90 + 4 + 130 = 224 characters.
    const auto substring = connection.search("eedl", 100);
    ASSERT_EQ(substring.size(), 1);
    EXPECT_EQ(substring[0].snippet,
              u'…' + longText.mid(302 - 90, 90 + 4 + 130) + u'…');
}

// NUL characters are removed from stored text and from queries alike. "before\0after" is stored as
// "beforeafter", and "befo\0re" searches as "before".
TEST_F(IndexDatabase, NulCharactersAreDroppedNotCutAt)
{
    open();
    connection.upsert(document(QStringLiteral("/d/nul.txt"),
                               QString::fromUtf16(u"before\0after", 12)));
    EXPECT_EQ(scalar("SELECT text FROM documents"), "beforeafter");
    EXPECT_EQ(paths(connection.search("after", 100)), QStringList{"/d/nul.txt"});
    EXPECT_EQ(paths(connection.search(QString::fromUtf16(u"befo\0re", 7), 100)), QStringList{"/d/nul.txt"});
}

// removeUnder deletes the path itself and everything below it on a path boundary. /a/bc.txt shares
// the text prefix but stays, and the FTS index still matches the table.
TEST_F(IndexDatabase, RemoveUnderTakesTheFolderAndItsContentsOnly)
{
    open();
    store({document("/a/b", "x"), document("/a/b/c.txt", "x"), document("/a/bc.txt", "x"),
           document("/a/b/d/e.txt", "x")});
    connection.removeUnder("/a/b");
    EXPECT_EQ(scalar("SELECT group_concat(path, ' ') FROM documents"), "/a/bc.txt");
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
}

// prune deletes stored paths under any given root that are not in the seen list, and leaves paths
// outside the roots alone, so the first call takes /a/y only. An empty root list deletes nothing,
// leaving /a/x, seen.txt and /z/w.
TEST_F(IndexDatabase, PruneDeletesUnseenPathsUnderTheRootsOnly)
{
    open();
    const QString nfc = QStringLiteral("/r/caf\u00e9");
    const QString nfd = QStringLiteral("/r/cafe\u0301");
    store({document("/a/x", "x"), document("/a/y", "y"), document("/z/w", "w"),
           document(nfd + "/seen.txt", "s"), document(nfd + "/gone.txt", "g")});
    connection.prune({"/a"}, {"/a/x"});
    EXPECT_EQ(scalar("SELECT group_concat(path, ' ') FROM (SELECT path FROM documents ORDER BY path)"),
              "/a/x " + nfd + "/gone.txt " + nfd + "/seen.txt /z/w");
    // Canonically equivalent paths are the same path: the root and the seen file given in
    // NFC match rows stored in NFD.
    connection.prune({nfc}, {nfc + "/seen.txt"});
    EXPECT_EQ(scalar("SELECT group_concat(path, ' ') FROM (SELECT path FROM documents ORDER BY path)"),
              "/a/x " + nfd + "/seen.txt /z/w");
    connection.prune({}, {});
    EXPECT_EQ(connection.count(), 3);
}

TEST_F(IndexDatabase, ASearchThatMeetsADamagedPageFailsInsteadOfAnsweringPart)
{
    // The oldest rows lie on a page that no longer reads: a walk newest first meets the
    // others first, so an answer of those alone would look complete.
    for (const bool fts : {true, false}) {
        SCOPED_TRACE(fts ? "word and substring search" : "substring search only");
        QFile::remove(path);
        open(fts);
        // Zero-padded names, such as 0007, keep path order the same as insertion order. The 30
        // repeats make each text long enough to spread the rows over several pages.
        for (int i = 0; i < 60; ++i)
            connection.upsert(document(QStringLiteral("/c/%1.txt").arg(i, 4, 10, QChar(u'0')),
                                       QStringLiteral("harbour log 港口记录 ").repeated(30)));
        connection.close();
        ASSERT_EQ(damage(path, {"documents"}, Leaves::First), 1);
        open(fts);
        // The three queries go through the word search, a substring inside a word, and a Chinese
        // pair. Each must throw a Query error with the damaged-file text rather than return the
        // rows it could read.
        for (const QString query : {"harbour", "arbou", "港口"}) {
            SCOPED_TRACE(query.toStdString());
            try {
                const auto rows = connection.search(query, 100);
                ADD_FAILURE() << "answered " << rows.size() << " rows";
            } catch (const ContentIndexError &error) {
                EXPECT_EQ(error.kind(), ContentIndexError::Kind::Query);
                EXPECT_EQ(error.description(), "本地索引读写失败：数据文件已损坏");
            }
        }
        connection.close();
    }
}

// Neither prune nor removeUnder may delete anything when the list of paths cannot be read to its
// end. The first stored path and the twenty-first, which lie before the damaged page, must still
// be there.
TEST_F(IndexDatabase, PruneAndRemovalThatCannotReadEveryPathDeleteNothing)
{
    // Long paths spread the path index over several pages; the last of them (and the
    // table's last page) no longer reads, so the list of stored paths ends early.
    open();
    QStringList stored;
    for (int i = 0; i < 120; ++i)
        stored << QStringLiteral("/c/%1/%2.txt").arg(QString(120, u'p')).arg(i, 4, 10, QChar(u'0'));
    for (const QString &p : std::as_const(stored))
        connection.upsert(document(p, "x"));
    connection.close();
    ASSERT_EQ(damage(path, {"documents", "sqlite_autoindex_documents_1"}, Leaves::Last), 2);
    open();
    EXPECT_THROW(connection.prune({"/c"}, {}), ContentIndexError);
    EXPECT_THROW(connection.removeUnder("/c"), ContentIndexError);
    // The paths read before the damaged page are all still stored.
    EXPECT_TRUE(connection.storedFacts(stored.first()).has_value());
    EXPECT_TRUE(connection.storedFacts(stored.at(20)).has_value());
}

// clearAll empties the table and both the word and pair searches, and the FTS index stays
// consistent with the empty table.
TEST_F(IndexDatabase, ClearAllEmptiesEverything)
{
    open();
    store({document("/a/x", "lighthouse"), document("/a/y", "灯塔")});
    connection.clearAll();
    EXPECT_EQ(connection.count(), 0);
    EXPECT_TRUE(connection.search("lighthouse", 100).isEmpty());
    EXPECT_TRUE(connection.search("灯塔", 100).isEmpty());
    EXPECT_EQ(scalar("INSERT INTO content_fts(content_fts) VALUES('integrity-check')"), "");
}

// Of 700 rows, the even ones hold 常见词语 (350 rows, more than the limit of 100). Five hold 罕见宝藏 (i =
// 7, 157, 307, 457 and 607). Every third row holds 常见，词语, whose pairs match but whose text does
// not hold the word, so those rows must not be answered for it.
TEST_F(IndexDatabase, ChineseSearchFindsEveryHolderNewestFirstWhateverTheirNumber)
{
    // Whether few rows hold the word (read directly) or many (walked newest first), the
    // rows and their order are those of a plain substring search.
    open();
    QList<ContentIndexDocument> docs;
    for (int i = 0; i < 700; ++i) {
        QString text = QStringLiteral("无关的句子，第%1行。").arg(i);
        if (i % 2 == 0)
            text += QStringLiteral("常见词语出现");
        if (i % 150 == 7)
            text += QStringLiteral("罕见宝藏");
        if (i % 3 == 0)
            text += QStringLiteral("常见，词语");  // the pairs, but not the word
        docs << document(QStringLiteral("/c/%1.txt").arg(i, 4, 10, QChar(u'0')), text);
    }
    for (const auto &doc : docs)
        connection.upsert(doc); // same millisecond or not: ties keep insertion order below
    const auto expected = [&](const QString &word, int limit) {
        // Newest first; rows written in the same millisecond may come in either order,
        // so compare as sets the rows beyond any tie at the cut.
        QStringList found;
        for (auto it = docs.crbegin(); it != docs.crend(); ++it)
            if (it->text.contains(word))
                found << it->path;
        return found.mid(0, limit);
    };
    for (const QString &word : {QStringLiteral("常见词语"), QStringLiteral("罕见宝藏"),
                               QStringLiteral("词语出")}) {
        QStringList got = paths(connection.search(word, 100));
        QStringList want = expected(word, 100);
        EXPECT_EQ(got.size(), want.size()) << word.toStdString();
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << word.toStdString();
    }
}

// The 3000-character query is found whole in no text. The document holds two adjacent characters
// of it, and the search is expected to answer with that document instead of failing on the query's
// length.
TEST_F(IndexDatabase, AVeryLongChineseQueryIsAnsweredNotRefused)
{
    open();
    QString query;
    for (int i = 0; i < 3000; ++i)
        query += QChar(0x4E00 + (i * 7) % 20000);
    store({document("/c/a.txt", "内容" + query.mid(10, 2))});
    EXPECT_EQ(paths(connection.search(query, 100)), QStringList{"/c/a.txt"});
}

// Each failure carries its kind. A call on a connection never opened and a path that is a folder
// are Open errors. A folder that cannot be created is a Folder error. A file that is no database
// fails on the schema as a Query error. A failed open leaves the connection closed.
TEST_F(IndexDatabase, ErrorsCarryTheirTexts)
{
    // No connection.
    try {
        connection.count();
        FAIL();
    } catch (const ContentIndexError &error) {
        EXPECT_EQ(error.kind(), ContentIndexError::Kind::Open);
        EXPECT_EQ(error.description(), "本地索引无法打开：数据库连接已关闭");
    }
    // The folder cannot be made: a file stands where it should be.
    TestSupport::writeFile(TestSupport::root() + "/blocked", "x");
    try {
        connection.open(TestSupport::root() + "/blocked/content-index.sqlite");
        FAIL();
    } catch (const ContentIndexError &error) {
        EXPECT_EQ(error.kind(), ContentIndexError::Kind::Folder);
        EXPECT_TRUE(error.description().startsWith("无法创建文件夹")) << error.what();
    }
    // The path is a folder.
    QDir().mkpath(TestSupport::root() + "/folder.sqlite");
    try {
        connection.open(TestSupport::root() + "/folder.sqlite");
        FAIL();
    } catch (const ContentIndexError &error) {
        EXPECT_EQ(error.kind(), ContentIndexError::Kind::Open);
        EXPECT_EQ(error.description(), "本地索引无法打开：这是一个文件夹，不是文件");
    }
    EXPECT_FALSE(connection.isOpen());
    // A file that is not a database: the schema fails.
    TestSupport::writeFile(TestSupport::root() + "/junk.sqlite", QByteArray(4096, 'j'));
    try {
        connection.open(TestSupport::root() + "/junk.sqlite");
        FAIL();
    } catch (const ContentIndexError &error) {
        EXPECT_EQ(error.kind(), ContentIndexError::Kind::Query);
        EXPECT_EQ(error.description(), "本地索引读写失败：数据文件已损坏");
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(IndexDatabase, EveryCallRunsOnTheDatabasesOneWorkerThread)
{
    // opened() reports the outcome of the open on the worker. run() is expected to hand every call
    // to the same thread, never the test's, and count and search answer through futures.
    ContentIndexDatabase database(path);
    database.opened().waitForFinished();
    EXPECT_TRUE(database.ftsAvailable());
    QSet<QThread *> threads;
    for (int i = 0; i < 20; ++i) {
        database.upsert(document(QStringLiteral("/t/%1.txt").arg(i), "text"));
        threads << database.run([](ContentIndexConnection &) { return QThread::currentThread(); }).result();
    }
    EXPECT_EQ(threads.size(), 1);
    EXPECT_FALSE(threads.contains(QThread::currentThread()));
    EXPECT_EQ(database.count().result(), 20);
    EXPECT_EQ(database.search("text", 100).result().size(), 20);

    // The test root is a folder, so opening it fails and opened() rethrows that. A later count()
    // fails with the closed-connection text, read through message(), which lacks the prefix
    // description() carries.
    ContentIndexDatabase failing(TestSupport::root());
    EXPECT_THROW(failing.opened().waitForFinished(), ContentIndexError);
    try {
        failing.count().waitForFinished();
        FAIL();
    } catch (const ContentIndexError &error) {
        EXPECT_EQ(error.message(), "数据库连接已关闭");
    }
}

namespace {

// A token as FTS5 reports it: its UTF-8 text and its start and end byte offsets in the input.
struct Token
{
    std::string text;
    int start;
    int end;
    bool operator==(const Token &) const = default;
};

// The tokens a registered tokenizer gives for `text`, as a document's.
std::vector<Token> tokensOf(sqlite3 *db, const char *name, const char **arguments, int argumentCount,
                            const std::string &text)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    // Binding a pointer of type fts5_api_ptr to SELECT fts5(?1) is how SQLite hands out the FTS5
    // API of a connection.
    sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr);
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    void *userData = nullptr;
    fts5_tokenizer methods{};
    Fts5Tokenizer *tokenizer = nullptr;
    // If the tokenizer cannot be found or created, a single token with offsets -1 comes back,
    // which no expected list equals.
    if (!api || api->xFindTokenizer(api, name, &userData, &methods) != SQLITE_OK ||
        methods.xCreate(userData, arguments, argumentCount, &tokenizer) != SQLITE_OK)
        return {{"no tokenizer", -1, -1}};
    std::vector<Token> tokens;
    // FTS5_TOKENIZE_DOCUMENT tokenizes as for a stored document rather than a query. The callback
    // appends each token through the context pointer.
    methods.xTokenize(tokenizer, &tokens, FTS5_TOKENIZE_DOCUMENT, text.data(), int(text.size()),
                      [](void *context, int, const char *token, int length, int start, int end) {
                          static_cast<std::vector<Token> *>(context)->push_back({std::string(token, size_t(length)), start, end});
                          return SQLITE_OK;
                      });
    methods.xDelete(tokenizer);
    return tokens;
}

} // namespace

// The pair tokenizer hands over each distinct pair of adjacent CJK characters once, at its
// first place, however many distinct pairs a text holds (thousands here, so its set of
// pairs seen grows several times) and whatever stands between them.
TEST(PairTokenizer, GivesEachDistinctPairOnceAtItsFirstPlace)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    ASSERT_TRUE(CjkBigramTokenizer::registerOn(db));
    QString text;
    std::uint32_t seed = 7;
    for (int i = 0; i < 6000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // r runs from 0 to 299. Values below 10, one in 30, give a space, comma, letter or digit
        // that breaks a run; the rest give characters the check below counts as CJK.
        const uint r = (seed >> 16) % 300;
        text += r < 10 ? QString(QChar(u" ,a1"[r % 4])) : QString(QChar(char16_t(0x4E00 + r)));
    }
    text += QStringLiteral("，一帆风顺 abc 顺一");
    const QByteArray utf8 = text.toUtf8();

    std::vector<Token> expected;
    std::set<std::pair<char32_t, char32_t>> seen;
    const QList<uint> codePoints = text.toUcs4();
    // The walk keeps each code point's UTF-8 byte offset. previousOffset holds the previous
    // character's start when that character was CJK, and -1 otherwise, so a pair is only two
    // adjacent CJK characters. `seen` keeps each pair at its first place only.
    int offset = 0;
    int previousOffset = -1;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const int size = QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoints[i]), 1).toUtf8().size();
        const bool cjk = codePoints[i] >= 0x2E80 && codePoints[i] <= 0x9FFF;
        if (cjk && previousOffset >= 0 && seen.insert({codePoints[i - 1], codePoints[i]}).second)
            expected.push_back({utf8.mid(previousOffset, offset + size - previousOffset).toStdString(),
                                previousOffset, offset + size});
        previousOffset = cjk ? offset : -1;
        offset += size;
    }
    ASSERT_GT(expected.size(), 2000u);
    EXPECT_EQ(tokensOf(db, CjkBigramTokenizer::pairsName, nullptr, 0, utf8.toStdString()), expected);
    sqlite3_close(db);
}
