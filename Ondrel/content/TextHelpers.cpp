/*
 * Text helpers that the scenario detector uses to build and judge file names. isGenericName strips
 * a name's extension, copy counter and trailing number, then looks the remainder up in a fixed
 * word set to recognise names that say nothing. normDigits folds full-width digits and signs to
 * ASCII. slug turns free text into a file-name-safe base of at most 40 graphemes. isNameable
 * rejects name parts whose words look like recognition noise, judged word by word through isNoise.
 */
#include "ContentPatterns.h"
#include "FileNames.h"
#include "ScenarioDetector.h"
#include "TextUtil.h"

namespace ScenarioDetector {

const QSet<QString> &genericNameWords()
{
    // Built once and shared; isGenericName looks names up only after lowercasing them and
    // collapsing separator runs to one space, so every entry is written lowercase with single
    // spaces.
    static const QSet<QString> words{
        QStringLiteral("untitled"),     QStringLiteral("untitled document"),
        QStringLiteral("unnamed"),      QStringLiteral("no title"),
        QStringLiteral("new document"), QStringLiteral("new text document"),
        QStringLiteral("new file"),     QStringLiteral("new"),
        QStringLiteral("document"),     QStringLiteral("documents"),
        QStringLiteral("doc"),          QStringLiteral("docs"),
        QStringLiteral("file"),         QStringLiteral("files"),
        QStringLiteral("download"),     QStringLiteral("downloads"),
        QStringLiteral("scan"),         QStringLiteral("scanned"),
        QStringLiteral("scanned document"), QStringLiteral("image"),
        QStringLiteral("images"),       QStringLiteral("picture"),
        QStringLiteral("photo"),        QStringLiteral("photos"),
        QStringLiteral("img"),          QStringLiteral("dsc"),
        QStringLiteral("dscn"),         QStringLiteral("pxl"),
        QStringLiteral("temp"),         QStringLiteral("tmp"),
        QStringLiteral("copy"),         QStringLiteral("attachment"),
        QStringLiteral("output"),       QStringLiteral("新建文本文档"),
        QStringLiteral("新建文档"),     QStringLiteral("新建文件"),
        QStringLiteral("未命名"),       QStringLiteral("未命名文档"),
        QStringLiteral("无标题"),       QStringLiteral("扫描件"),
        QStringLiteral("扫描文档"),     QStringLiteral("文档"),
        QStringLiteral("图片"),         QStringLiteral("照片"),
        QStringLiteral("下载"),         QStringLiteral("微信图片"),
        // The names office suites, editors and desktops give a new file, numbered or not
        // ("Dokument1", "Untitled-1", "新建 Microsoft Word 文档 (3)").
        QStringLiteral("untitled spreadsheet"), QStringLiteral("untitled presentation"),
        QStringLiteral("new microsoft word document"),
        QStringLiteral("new microsoft excel worksheet"),
        QStringLiteral("new microsoft powerpoint presentation"),
        QStringLiteral("新建 microsoft word 文档"), QStringLiteral("新建 microsoft excel 工作表"),
        QStringLiteral("新建 microsoft powerpoint 演示文稿"),
        QStringLiteral("工作簿"),       QStringLiteral("演示文稿"),
        QStringLiteral("dokument"),     QStringLiteral("neues dokument"),
        QStringLiteral("neues textdokument"), QStringLiteral("neues microsoft word dokument"),
        QStringLiteral("unbenannt"),    QStringLiteral("unbenanntes dokument"),
        QStringLiteral("sans titre"),   QStringLiteral("document sans titre"),
        QStringLiteral("nouveau document texte"), QStringLiteral("sin título"),
        QStringLiteral("documento sin título"), QStringLiteral("名称未設定"),
        QStringLiteral("無題"),         QStringLiteral("新規テキスト ドキュメント")};
    return words;
}

QString normDigits(const QString &text)
{
    QString out = text;
    // Each character is replaced one for one, so the length and positions stay: full-width digits
    // U+FF10 to U+FF19 become ASCII 0 to 9, and the full-width yen, dollar, colon and full stop
    // become their narrow forms, so "２０．５" becomes "20.5".
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u == 0xFFE5)
            c = QChar(char16_t(0x00A5));
        else if (u == 0xFF04)
            c = QChar(u'$');
        else if (u == 0xFF1A)
            c = QChar(u':');
        else if (u == 0xFF0E)
            c = QChar(u'.');
    }
    return out;
}

QString pad(qint64 n)
{
    // Two digits for 0 to 9: 7 gives "07", while 12 stays "12".
    return n > 9 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

QString trimChars(const QString &text, QStringView chars)
{
    return TextUtil::trimmedOf(text, chars);
}

namespace {

// The first `count` characters, then "_" trimmed at both ends, when the text is longer.
QString cutTo(const QString &text, qsizetype count)
{
    // Counting graphemes rather than code units keeps a letter with its combining accents, or a
    // composed emoji, from being split by a cut.
    if (TextUtil::graphemeCount(text) <= count)
        return text;
    // "_" is trimmed after a cut so that the shortened name never ends on a separator left over
    // from a space.
    return trimChars(TextUtil::graphemePrefix(text, count), u"_");
}

} // namespace

QString slug(const QString &text)
{
    // Outer whitespace goes first, then leading and trailing dots, so " .report. " becomes
    // "report".
    QString s = trimChars(text.trimmed(), u".");
    // Characters that file systems refuse in names, along with line breaks and tabs, become spaces
    // and are merged below with the other spaces.
    static constexpr QStringView breaks = u"\\/:*?\"<>|\n\r\t";
    for (QChar &c : s) {
        if (breaks.contains(c))
            c = u' ';
    }
    // This repeats until no double space is left, so a run of any length, such as one left by
    // several replaced characters, ends up as one space.
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    s = trimChars(s, u" ");
    // Spaces turn into "_" only after trimming, so a slug never starts or ends with "_" that came
    // from a space.
    s.replace(u' ', u'_');
    // After both cuts, a slug is at most 40 graphemes long.
    s = cutTo(s, 80);
    s = cutTo(s, 40);
    // A name starting with "." would be a hidden file.
    while (s.startsWith(u'.'))
        s.remove(0, 1);
    return s;
}

namespace {

bool isVowel(QChar c)
{
    // Decomposition gives the base letter, so "é" or "ü" counts as a vowel; "y" counts too, so
    // "rhythm" is not vowelless.
    const QString decomposed = c.decomposition();
    const QChar base = decomposed.isEmpty() ? c : decomposed.front();
    return QStringView(u"aeiouy").contains(base.toLower());
}

// A word of a name part with letters no word has.
bool isNoise(const QString &word)
{
    // A single quote, bracket or symbol from this set anywhere in the word is enough to call it
    // noise.
    static constexpr QStringView junk = u"“”„‟\"«»‹›`´{}<>|\\^~=¦¶§©®™°•¬";
    for (QChar c : word) {
        if (junk.contains(c))
            return true;
    }
    // front() needs a non-empty word; isNameable passes tokens split with empty parts skipped.
    if (QStringView(u"'’‘").contains(word.front()))
        return true;
    QString latin;
    bool otherScript = false;
    int turns = 0;
    // Collects the Latin letters for the checks below, notes Cyrillic or Greek letters, and counts
    // each switch between a letter and a digit: "A1B2" has three switches (A1, 1B, B2), while
    // "MYR7.80" has one, because the dot breaks the run.
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        const QChar::Script script = c.script();
        if (c.isLetter() && script == QChar::Script_Latin)
            latin += c;
        else if (c.isLetter())
            otherScript = otherScript || script == QChar::Script_Cyrillic || script == QChar::Script_Greek;
        const QChar before = i > 0 ? word[i - 1] : QChar();
        if (c.isLetterOrNumber() && before.isLetterOrNumber() && c.isDigit() != before.isDigit())
            ++turns;
    }
    if ((otherScript && !latin.isEmpty()) || turns >= 3)
        return true;
    // With fewer than four Latin letters there is too little to judge the letter patterns, so the
    // word passes.
    if (latin.size() < 4)
        return false;
    // Counts steps from a lowercase to an uppercase letter: "aBcDeF" has three and is noise, while
    // "eBaY" has two and passes.
    int upturns = 0;
    for (qsizetype i = 1; i < latin.size(); ++i)
        upturns += latin[i - 1].isLower() && latin[i].isUpper() ? 1 : 0;
    // "GmbH" is the one short word that ends so.
    const bool capitalEnd =
        latin.size() >= 5 && latin.back().isUpper() && latin[latin.size() - 2].isLower();
    // Six or more letters with no vowel is noise unless the word is all capitals, which lets
    // acronyms through.
    const bool vowelless = latin.size() >= 6 && latin != latin.toUpper()
                           && std::none_of(latin.begin(), latin.end(), isVowel);
    return capitalEnd || upturns > 2 || vowelless;
}

} // namespace

// True when no token is noise, Latin letters do not share the part with Cyrillic or Greek ones,
// and at least one token holds a digit, three non-Han letters or two Han characters: "ABC" passes,
// while "AB" alone or a single Han character does not.
bool isNameable(const QString &part)
{
    bool word = false;
    // Latin words beside Cyrillic or Greek ones: recognition's look-alike letters for Latin
    // ones ("ZHENG НУ" for "ZHENG HUI").
    bool latin = false, lookAlike = false;
    // Spaces split words just as "_" does, so the part can be given in either form.
    for (const QString &token : QString(part).replace(u' ', u'_').split(u'_', Qt::SkipEmptyParts)) {
        if (isNoise(token))
            return false;
        for (QChar c : token) {
            latin = latin || (c.isLetter() && c.script() == QChar::Script_Latin);
            lookAlike = lookAlike || c.script() == QChar::Script_Cyrillic || c.script() == QChar::Script_Greek;
        }
        // The two flags carry over from earlier tokens, so a Latin word in one token and a
        // Cyrillic word in a later token reject the whole part.
        if (latin && lookAlike)
            return false;
        int letters = 0;
        int han = 0;
        for (QChar c : token) {
            han += c.script() == QChar::Script_Han ? 1 : 0;
            letters += c.isLetter() && c.script() != QChar::Script_Han ? 1 : 0;
            // A digit anywhere in any token is enough for the part to count as holding a word.
            word = word || c.isDigit();
        }
        word = word || letters >= 3 || han >= 2;
    }
    return word;
}

// "yyyy-MM-dd" gives "MM/dd"; any text that does not split into exactly three pieces, such as
// "yyyy-MM", comes back unchanged.
QString shortDate(const QString &iso)
{
    const QStringList pieces = iso.split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return iso;
    return pieces[1] + u'/' + pieces[2];
}

bool isGenericName(const QString &name)
{
    using ContentPatterns::Id;
    // The pattern removals run on the original case; only the word lookup below uses the
    // lowercased text.
    QString s = FileNames::withoutExtension(name).trimmed();
    s = Rx::replaceAll(ContentPatterns::get(Id::genericCopyCounter), s, QString());
    s = Rx::replaceAll(ContentPatterns::get(Id::genericTrailingNumber), s, QString());
    s = trimChars(s, u" _-.");
    // A name that is nothing once the counters, numbers and separators are removed is generic.
    if (s.isEmpty())
        return true;
    s = Rx::replaceAll(ContentPatterns::get(Id::genericSeparatorRun), s.toLower(),
                       QStringLiteral(" "));
    s = trimChars(s, u" ");
    // Besides the exact words, any name that begins "copy of " is generic whatever follows.
    return genericNameWords().contains(s) || s.startsWith(QLatin1String("copy of "));
}

} // namespace ScenarioDetector
