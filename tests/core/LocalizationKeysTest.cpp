// Every text the sources pass to L("...") or mark with LKey("...") needs an English entry,
// and every English text that counts something reads right for one and for many.
#include "StringsTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

std::optional<StringsTable::Table> englishTable()
{
    return StringsTable::load(QStringLiteral(MAROVEL_SOURCE_DIR)
                              + "/Resources/en.lproj/Localizable.strings");
}

// Calls `visit` with the name and text of every C++ source of the program.
void forEachSource(const std::function<void(const QString &, const QString &)> &visit)
{
    const QString source = QStringLiteral(MAROVEL_SOURCE_DIR);
    for (const char *folder : {"MarovelCore", "marovel_mcp", "Ondrel", "LlamaBridge"}) {
        QDirIterator it(source + "/" + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            visit(it.fileName(), QString::fromUtf8(file.readAll()));
        }
    }
}

// The text of a C++ string literal's body, with its escapes undone.
QString unescape(const QString &body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const QChar e = body[++i];
        out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
    }
    return out;
}

// The parenthesised arguments of the call whose '(' is at `open`, literals skipped over.
QString callArguments(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == u'\\')
                    ++i;
            }
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return text.mid(open, i + 1 - open);
        }
    }
    return text.mid(open);
}

// L("key" or LKey("key"), with the key's literal body as capture 1.
const QRegularExpression &keyUse()
{
    static const QRegularExpression use(
        QStringLiteral(R"((?<![A-Za-z0-9_])(L|LKey)(\(\s*"((?:[^"\\]|\\.)*)\"))"));
    return use;
}

TEST(LocalizationKeys, EveryKeyOfTheSourcesHasAnEnglishText)
{
    const auto table = englishTable();
    ASSERT_TRUE(table) << "the English table does not parse";
    QStringList missing;
    int found = 0;
    forEachSource([&](const QString &name, const QString &text) {
        for (auto m = keyUse().globalMatch(text); m.hasNext();) {
            const QString key = unescape(m.next().captured(3));
            ++found;
            if (!table->contains(key))
                missing << QStringLiteral("%1: %2").arg(name, key);
        }
    });
    EXPECT_GT(found, 10);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

TEST(LocalizationKeys, EnglishTranslationsTakeTheSameArguments)
{
    // Checked by Loc at run time too; here a wrong table entry fails the build's tests.
    const auto table = englishTable();
    ASSERT_TRUE(table);
    static const QRegularExpression placeholder(QStringLiteral(R"(%(\d\$)?(\.\d+)?(l{0,2}[dif]|@))"));
    auto kinds = [](const QString &text) {
        QStringList list;
        for (auto m = placeholder.globalMatch(text); m.hasNext();)
            list << m.next().captured(3).right(1);
        list.sort();
        return list;
    };
    for (auto it = table->texts.cbegin(); it != table->texts.cend(); ++it) {
        EXPECT_EQ(kinds(it.key()), kinds(it.value())) << it.key().toStdString();
        for (const QString &variant : table->plurals.value(it.key()))
            EXPECT_EQ(kinds(it.key()), kinds(variant)) << it.key().toStdString();
    }
}

TEST(LocalizationKeys, EveryEnglishCountTextHasASingular)
{
    // Texts with a whole number that counts nothing, or whose English has no word that
    // agrees with the number.
    static const QSet<QString> notCounts{
        QStringLiteral("%@ 副本 %lld"),            // "report copy 2"
        QStringLiteral("%@ 副本 %lld.%@"),
        QStringLiteral("未命名文件夹 %lld"),       // "New Folder 2"
        QStringLiteral("新建文件夹 %lld"),
        QStringLiteral("分析中… %lld/%lld"),       // progress
        QStringLiteral("已停止分析 %lld/%lld"),
        QStringLiteral("改名中… %lld/%lld"),
        QStringLiteral("第 %lld 步 · %@"),         // "Step 2"
        QStringLiteral("本地大脑准备失败（第 %lld 次尝试）：%@"), // "attempt 2"
        QStringLiteral("第 %lld 次尝试也没有成功。%@"),
        QStringLiteral("更新源回答 HTTP %d。"),    // a status code
        QStringLiteral("已下 %lld MB · 下载在后台继续，可以直接进下一步"), // a unit
        QStringLiteral("AI 建议改名 %lld 个，保持原样 %lld 个 · 勾选后点「应用改名」"),
        QStringLiteral("选中 %lld%@"),             // "2 selected"
        QStringLiteral("%lld 个待确认"),           // "2 to confirm"
        QStringLiteral("最近 %lld 项 · 置顶 %lld 项"),
        QStringLiteral("整理选中(%lld)"),          // "Organise (2)"
        QStringLiteral("应用改名(%lld)"),
    };
    // A whole-number placeholder that is not a percentage.
    static const QRegularExpression count(QStringLiteral(R"(%(\d\$)?l{0,2}[diu](?!%%))"));

    const auto table = englishTable();
    ASSERT_TRUE(table);
    QStringList wrong;
    int counted = 0;
    for (auto it = table->texts.cbegin(); it != table->texts.cend(); ++it) {
        if (!count.match(it.key()).hasMatch() || notCounts.contains(it.key()))
            continue;
        ++counted;
        const QHash<QString, QString> variants = table->plurals.value(it.key());
        if (!variants.contains(QStringLiteral("one")) || !variants.contains(QStringLiteral("other"))
            || variants.value(QStringLiteral("one")) == variants.value(QStringLiteral("other")))
            wrong << it.key();
    }
    EXPECT_GT(counted, 30);
    EXPECT_TRUE(wrong.isEmpty()) << "without a singular:\n" << wrong.join(u'\n').toStdString();
    for (const QString &key : notCounts)
        EXPECT_TRUE(table->contains(key)) << "no longer in the table: " << key.toStdString();
}

TEST(LocalizationKeys, CountTextsAreGivenTheirCount)
{
    // A text with plural variants shows its singular only when the call marks the count.
    const auto table = englishTable();
    ASSERT_TRUE(table);
    QStringList unmarked;
    int calls = 0;
    forEachSource([&](const QString &name, const QString &text) {
        for (auto it = keyUse().globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1) != u"L" || !table->plurals.contains(unescape(m.captured(3))))
                continue;
            ++calls;
            if (!callArguments(text, m.capturedStart(2)).contains(QStringLiteral("Count(")))
                unmarked << QStringLiteral("%1: %2").arg(name, unescape(m.captured(3)));
        }
    });
    EXPECT_GT(calls, 30);
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u'\n').toStdString();
}

} // namespace
