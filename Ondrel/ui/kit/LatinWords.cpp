/*
 * Finds the Latin-script words in interface text that are not on an allow-list. strayLatinWords()
 * first blanks out caller-given names, text in “…” quotes, and paths or URLs. It then scans word
 * runs, keeping those that contain a letter and that allowed() rejects. allowed() strips leading
 * and trailing digits, then accepts single letters and allow-list entries, ignoring case.
 */
#include "LatinWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace Kit {

const QStringList &latinAllowList()
{
    // Built on the first call and shared by every later one.
    static const QStringList words{
        // Product and maker names.
        QStringLiteral("Marovel"), QStringLiteral("Pellory"), QStringLiteral("Ollama"),
        QStringLiteral("Norvik"), QStringLiteral("Merrowick"), QStringLiteral("Tallowen"),
        QStringLiteral("Qwen"), QStringLiteral("Linux"), QStringLiteral("Office"),
        QStringLiteral("VS"), QStringLiteral("Code"), QStringLiteral("GVfs"), QStringLiteral("WebDAV"),
        QStringLiteral("arXiv"), QStringLiteral("Unicode"), QStringLiteral("ModelScope"),
        // Units.
        QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
        QStringLiteral("TB"), QStringLiteral("KiB"), QStringLiteral("MiB"), QStringLiteral("GiB"),
        // Keys.
        QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Alt"), QStringLiteral("Esc"),
        QStringLiteral("Tab"),
        // Technical tokens.
        QStringLiteral("AI"), QStringLiteral("MCP"), QStringLiteral("PDF"), QStringLiteral("OCR"),
        QStringLiteral("CPU"), QStringLiteral("GPU"), QStringLiteral("HTTP"), QStringLiteral("HTTPS"),
        QStringLiteral("URL"), QStringLiteral("FTP"), QStringLiteral("SFTP"), QStringLiteral("SMB"),
        QStringLiteral("NFS"), QStringLiteral("AFP"), QStringLiteral("ZIP"), QStringLiteral("JSON"),
        QStringLiteral("ISO"), QStringLiteral("UUID"), QStringLiteral("ID"), QStringLiteral("sha"),
        QStringLiteral("GGUF"), QStringLiteral("App"), QStringLiteral("stdio"), QStringLiteral("PNG"),
        QStringLiteral("JPEG"), QStringLiteral("Tar"), QStringLiteral("gzip"),
    };
    return words;
}

namespace {

bool allowed(const QString &word)
{
    // A single letter is a key (Ctrl+Z) or a unit; digits around a word ("2GB", "Qwen2",
    // "sha256", "F2") leave the word itself to judge.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+|[0-9]+$"));
    // The pattern removes one leading and one trailing run of digits, so "128MB" becomes "MB" and
    // "4K" becomes "K", a single letter.
    QString core = word;
    core.remove(digits);
    if (core.size() <= 1)
        return true;
    // Both the word as found and its core without digits are checked, either of which can match an
    // entry.
    return latinAllowList().contains(word, Qt::CaseInsensitive)
           || latinAllowList().contains(core, Qt::CaseInsensitive);
}

} // namespace

QStringList strayLatinWords(const QString &text, const QStringList &names)
{
    QString rest = text;
    // Longest first, so a name that contains a shorter one is removed whole: removing "a.pdf"
    // before "report-a.pdf" would leave "report-" behind. Each name becomes a space, which keeps
    // the words around it apart.
    QStringList longestFirst = names;
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &name : std::as_const(longestFirst)) {
        if (!name.isEmpty())
            rest.replace(name, QStringLiteral(" "));
    }
    // Names and paths the interface quotes, and paths and addresses standing alone.
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    static const QRegularExpression path(
        QStringLiteral(R"((?:[A-Za-z][A-Za-z0-9+.-]*://|~?/)[^\s“”（）()，、：；]*)"));
    rest.replace(quoted, QStringLiteral(" "));
    // Quotes go first, so a path inside quotes leaves with them. A path starts at a scheme with
    // "://", at "/" or at "~/", and runs to whitespace, a quote, a bracket or the listed CJK
    // punctuation.
    rest.replace(path, QStringLiteral(" "));

    // Words include accented Latin letters from U+00C0 to U+024F and digits; the `letter` check
    // then drops pure numbers.
    static const QRegularExpression word(QStringLiteral("[A-Za-z\\x{00C0}-\\x{024F}0-9]+"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z\\x{00C0}-\\x{024F}]"));
    QStringList stray;
    for (auto m = word.globalMatch(rest); m.hasNext();) {
        const QString found = m.next().captured();
        // Duplicates are compared with case, so "Foo" and "foo" are both reported, each in the
        // order first met.
        if (found.contains(letter) && !allowed(found) && !stray.contains(found))
            stray << found;
    }
    return stray;
}

} // namespace Kit
