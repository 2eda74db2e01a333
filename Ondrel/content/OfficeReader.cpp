/*
 * Turns office documents and web pages into plain text, and read() picks the reader by file
 * extension. DOCX and ODT text is streamed out of the zip package with libarchive and walked token
 * by token with QXmlStreamReader. RTF goes through a one-pass state machine that decodes byte runs
 * under each font's code page. HTML is decoded, has its deepest tags removed, and is laid out by a
 * QTextDocument that loads nothing; a web archive's main resource takes the HTML or plain-text
 * path. A ".doc" file is sniffed for RTF or HTML before an external converter is run, and the
 * converter setting is shared by the whole process behind a mutex.
 */
#include "OfficeReader.h"

#include "Extractor.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "TextDecoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace OfficeReader {

namespace {

// Bytes of XML read out of one zip entry at most (a small document can inflate hugely).
constexpr qint64 xmlByteLimit = 256LL * 1024 * 1024;

// Reads at most one byte past Extractor::sizeLimit, and a failed read gives an empty array.
QByteArray readWhole(const QString &path)
{
    return RegularFile::read(path, Extractor::sizeLimit + 1).value_or(QByteArray());
}

// Streams one entry of a zip file to `consume` in chunks until it returns false. False
// when the archive cannot be read or has no such entry (names compared without case, as
// the package formats want).
bool readZipEntry(const QString &path, const QString &name,
                  const std::function<bool(QByteArrayView)> &consume)
{
    const UniqueFd fd = RegularFile::open(path); // outlives the archive reading it
    if (!fd.valid())
        return false;
    // archive_read_free is the deleter, so the reader is freed on every return, including the
    // early failures below.
    std::unique_ptr<archive, int (*)(archive *)> zip(archive_read_new(), archive_read_free);
    if (!zip)
        return false;
    // Only the zip format is enabled, so any other archive fails to open and the function returns
    // false.
    archive_read_support_format_zip(zip.get());
    if (archive_read_open_fd(zip.get(), fd.get(), 64 * 1024) != ARCHIVE_OK)
        return false;
    archive_entry *entry = nullptr;
    // Entries are visited in archive order, and the first one whose name matches without case is
    // the only one read.
    while (archive_read_next_header(zip.get(), &entry) == ARCHIVE_OK) {
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const char *raw = archive_entry_pathname(entry);
        // The UTF-8 name is preferred; the raw header name decoded in the local 8-bit encoding is
        // used only when no UTF-8 name exists.
        const QString entryName = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        char buffer[64 * 1024];
        qint64 total = 0;
        for (;;) {
            // A negative count is a read error (false). Zero is the end of the entry (true). Going
            // over xmlByteLimit or being refused by consume stops early but still returns true,
            // because the entry was found. The chunk that crosses the limit is never passed to
            // consume.
            const la_ssize_t got = archive_read_data(zip.get(), buffer, sizeof buffer);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            total += got;
            if (total > xmlByteLimit || !consume(QByteArrayView(buffer, got)))
                return true;
        }
    }
    // Reached when no entry matches or a header cannot be read.
    return false;
}

// Feeds an entry's XML to `step` token by token; `step` returns false to stop.
bool walkXml(const QString &path, const QString &name,
             const std::function<bool(QXmlStreamReader &)> &step)
{
    QXmlStreamReader xml;
    bool ok = true;
    // Chunks are appended to one reader, so a token split across two chunks is finished once the
    // next chunk arrives.
    const bool found = readZipEntry(path, name, [&](QByteArrayView chunk) {
        xml.addData(chunk.toByteArray());
        for (;;) {
            const auto token = xml.readNext();
            if (xml.hasError()) {
                // A premature end only means the chunk stopped mid-token: returning true asks for
                // more data. If the entry ends there, the walk still counts as a success.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return true;
                // Any other XML error marks the walk failed and stops the zip read.
                ok = false;
                return false;
            }
            // Returning false from consume ends readZipEntry, which then reports the entry as
            // found.
            if (token == QXmlStreamReader::EndDocument || !step(xml))
                return false;
        }
    });
    // True only when the entry existed and its XML had no error other than running short.
    return found && ok;
}

// Collects an entry until it passes `limit`. The chunk that crosses is kept, so the result can
// exceed `limit` by up to one 64 KiB chunk. A missing entry gives an empty array.
QByteArray zipEntry(const QString &path, const QString &name, qsizetype limit)
{
    QByteArray bytes;
    readZipEntry(path, name, [&](QByteArrayView chunk) {
        bytes += chunk;
        return bytes.size() <= limit;
    });
    return bytes;
}

// The main document part of a word-processing package, from its relationships.
QString mainDocumentPart(const QString &path)
{
    // The package's relationships are read up to 1 MiB, which is enough for the usual small file.
    const QByteArray rels = zipEntry(path, QStringLiteral("_rels/.rels"), 1024 * 1024);
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name() != QLatin1String("Relationship"))
            continue;
        const auto attributes = xml.attributes();
        // The first Relationship whose Type ends in "/officeDocument" names the main part. Leading
        // slashes are stripped because zip entry names have none.
        if (attributes.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
            QString target = attributes.value(QLatin1String("Target")).toString();
            while (target.startsWith(QLatin1Char('/')))
                target.remove(0, 1);
            if (!target.isEmpty())
                return target;
        }
    }
    // Used when the relationships are missing, cannot be read, or name no main part.
    return QStringLiteral("word/document.xml");
}

// Collapses runs of XML white space to one space, as the document formats define it.
QString collapseSpaces(QStringView text, bool afterSpace)
{
    QString out;
    out.reserve(text.size());
    // With afterSpace set, leading white space is dropped entirely. "  a \n b" gives "a b" when
    // afterSpace is true and " a b" when it is false.
    bool space = afterSpace;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!space)
                out += QLatin1Char(' ');
            space = true;
        } else {
            out += c;
            space = false;
        }
    }
    return out;
}

// ---- RTF ----

int codePageOfCharset(int charset, int fallback)
{
    // Maps an RTF \fcharset number to a code page number. A charset not in the table, such as 0,
    // gives `fallback`, which callers pass as the document's ANSI code page.
    static const std::map<int, int> pages = {{77, 10000}, {128, 932},  {129, 949},  {130, 1361},
                                             {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
                                             {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257},
                                             {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    const auto found = pages.find(charset);
    return found == pages.end() ? fallback : found->second;
}

// Destinations whose content is not body text. The group that names one is skipped to its closing
// brace, including nested groups, because they copy the skip flag.
bool isSkippedDestination(const QByteArray &word)
{
    static const QSet<QByteArray> words = {"fonttbl",
                                           "colortbl",
                                           "stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "objdata",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "fldinst",
                                           "themedata",
                                           "colorschememapping",
                                           "latentstyles",
                                           "datastore",
                                           "xmlnstbl",
                                           "listtable",
                                           "listoverridetable",
                                           "revtbl",
                                           "rsidtbl",
                                           "generator",
                                           "filetbl",
                                           "pgdsctbl",
                                           "bkmkstart",
                                           "bkmkend",
                                           "nonshppict",
                                           "sp",
                                           "xmlopen",
                                           "mmathPr",
                                           "wgrffmtfilter",
                                           "passwordhash",
                                           "protusertbl",
                                           "userprops",
                                           "docvar",
                                           "upr"};
    return words.contains(word);
}

// Control words that stand for one character. Any other word gives an empty string, which
// handleWord ignores.
QString symbolOfWord(const QByteArray &word)
{
    static const std::map<QByteArray, QString> symbols = {
        {"par", "\n"},           {"line", "\n"},          {"sect", "\n"},
        {"page", "\n"},          {"row", "\n"},           {"tab", "\t"},
        {"cell", "\t"},          {"emdash", "\u2014"},    {"endash", "\u2013"},
        {"bullet", "\u2022"},    {"lquote", "\u2018"},    {"rquote", "\u2019"},
        {"ldblquote", "\u201C"}, {"rdblquote", "\u201D"}, {"emspace", "\u2003"},
        {"enspace", "\u2002"},   {"qmspace", "\u2005"}};
    const auto found = symbols.find(word);
    return found == symbols.end() ? QString() : found->second;
}

class RtfStripper
{
public:
    // m_s refers to the caller's bytes, so the stripper must not outlive them; rtfText keeps both
    // within one call.
    RtfStripper(const QByteArray &rtf, qsizetype limit) : m_s(rtf), m_out(limit) {}

    QString run()
    {
        const qsizetype n = m_s.size();
        qsizetype i = 0;
        // Ends at the end of the input or once the bounded output reports full.
        while (i < n && !m_out.full()) {
            const char c = m_s[i];
            if (c == '{') {
                // The new group starts as a copy of its parent, so it inherits skip, uc and font.
                m_stack.push_back(m_state);
                ++i;
            } else if (c == '}') {
                // Pending bytes are decoded at each group end, before the parent's state comes
                // back.
                flush();
                // A stray '}' with no open group leaves the state unchanged.
                if (!m_stack.empty()) {
                    m_state = m_stack.back();
                    m_stack.pop_back();
                }
                ++i;
            } else if (c == '\\') {
                i = control(i);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                if (!m_state.skip)
                    byte(static_cast<unsigned char>(c));
                ++i;
            }
        }
        flush();
        return m_out.text();
    }

private:
    struct State
    {
        bool skip = false;
        bool fontTable = false;
        int uc = 1;
        int font = -1;
    };

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The font's charset from the font table picks the page. A font with no recorded charset uses
    // the document's ANSI code page.
    int codePage() const
    {
        const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
        const auto found = m_fontCharsets.find(font);
        return found == m_fontCharsets.end() ? m_ansiCodePage
                                             : codePageOfCharset(found->second, m_ansiCodePage);
    }

    void byte(unsigned char b)
    {
        // A byte under a different code page first flushes the run it cannot join. Bytes in a font
        // with charset 204 followed by bytes in a font without a charset become two runs, decoded
        // as page 1251 and then the ANSI page.
        const int page = codePage();
        if (!m_pending.isEmpty() && page != m_pendingPage)
            flush();
        m_pendingPage = page;
        m_pending += char(b);
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // If the code page cannot be decoded, the run is read as Latin-1 so its bytes still
        // appear.
        const auto text =
            TextDecoding::decode(m_pending, TextDecoding::codePageName(m_pendingPage));
        m_out.append(text ? *text : QString::fromLatin1(m_pending));
        m_pending.clear();
    }

    void emitText(const QString &text)
    {
        if (m_state.skip)
            return;
        // Flushing first keeps earlier byte runs ahead of this text in the output.
        flush();
        m_out.append(text);
    }

    // Skips the characters that stand in for a \uN character: `count` plain characters
    // or \'hh escapes; a control word or a brace ends the run early.
    qsizetype skipFallback(qsizetype i, int count) const
    {
        const qsizetype n = m_s.size();
        while (count > 0 && i < n) {
            const char c = m_s[i];
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            // A \'hh escape is four bytes but counts as one fallback character; the min below
            // undoes any overshoot at the end of the input.
            if (c == '\\' && i + 1 < n && m_s[i + 1] == '\'') {
                i += 4;
            } else if (c == '\\' || c == '{' || c == '}') {
                break;
            } else {
                ++i;
            }
            --count;
        }
        return std::min(i, n);
    }

    qsizetype control(qsizetype i)
    {
        const qsizetype n = m_s.size();
        // A backslash as the last byte ends the input.
        if (i + 1 >= n)
            return n;
        const char next = m_s[i + 1];
        if (!isLetter(next)) {
            switch (next) {
            case '\'': {
                // A \'hh with two hex digits becomes one byte in the current code page. A
                // malformed escape emits nothing but still consumes four bytes.
                const int high = i + 2 < n ? hexValue(m_s[i + 2]) : -1;
                const int low = i + 3 < n ? hexValue(m_s[i + 3]) : -1;
                if (high >= 0 && low >= 0 && !m_state.skip)
                    byte(static_cast<unsigned char>(high * 16 + low));
                return std::min(i + 4, n);
            }
            case '\\':
            case '{':
            case '}':
                // Escaped backslash and braces are literal bytes, not group markers.
                if (!m_state.skip)
                    byte(static_cast<unsigned char>(next));
                break;
            case '~':
                emitText(QStringLiteral("\u00A0"));
                break;
            case '_':
                emitText(QStringLiteral("\u2011"));
                break;
            case '*':
                // \* marks the group as a destination to ignore, so everything up to its closing
                // brace is dropped.
                m_state.skip = true;
                break;
            case '\n':
            // A backslash before a raw line break acts as a paragraph break.
            case '\r':
                emitText(QStringLiteral("\n"));
                break;
            default:
                break;
            }
            return i + 2;
        }
        qsizetype j = i + 1;
        // At most 32 letters are taken as the control word.
        while (j < n && isLetter(m_s[j]) && j - i <= 32)
            ++j;
        const QByteArray word = m_s.mid(i + 1, j - i - 1);
        bool hasParameter = false;
        qint64 parameter = 0;
        bool negative = false;
        // A minus belongs to the parameter only when a digit follows it.
        if (j < n && m_s[j] == '-' && j + 1 < n && m_s[j + 1] >= '0' && m_s[j + 1] <= '9') {
            negative = true;
            ++j;
        }
        while (j < n && m_s[j] >= '0' && m_s[j] <= '9') {
            hasParameter = true;
            // Digits after the ninth are consumed but no longer added: "\bin1234567890" gives
            // 123456789.
            if (parameter < 100000000)
                parameter = parameter * 10 + (m_s[j] - '0');
            ++j;
        }
        if (negative)
            parameter = -parameter;
        // One space after a control word is its delimiter and is not text.
        if (j < n && m_s[j] == ' ')
            ++j;
        return handleWord(word, hasParameter, parameter, j);
    }

    qsizetype handleWord(const QByteArray &word, bool hasParameter, qint64 parameter,
                         qsizetype next)
    {
        if (word == "u" && hasParameter) {
            if (!m_state.skip) {
                const qint64 unit = parameter < 0 ? parameter + 65536 : parameter;
                emitText(QString(QChar(char16_t(unit & 0xFFFF))));
            }
            // The fallback characters are skipped even inside skipped groups, so they never leak
            // as text.
            return skipFallback(next, m_state.uc);
        }
        if (word == "bin" && hasParameter)
            return std::min<qsizetype>(next + std::max<qint64>(parameter, 0), m_s.size());
        if (word == "fonttbl") {
            m_state.fontTable = true;
            // The font table is skipped as text, but its \f and \fcharset words still record
            // charsets.
            m_state.skip = true;
        } else if (isSkippedDestination(word)) {
            m_state.skip = true;
        } else if (word == "uc" && hasParameter) {
            m_state.uc = int(std::clamp<qint64>(parameter, 0, 10));
        } else if (word == "ansicpg" && hasParameter) {
            // The ANSI code page is a member, not group state, so it holds for the rest of the
            // document.
            m_ansiCodePage = int(parameter);
        } else if (word == "ansi") {
            m_ansiCodePage = 1252;
        } else if (word == "mac") {
            m_ansiCodePage = 10000;
        } else if (word == "pc") {
            m_ansiCodePage = 437;
        } else if (word == "pca") {
            m_ansiCodePage = 850;
        } else if (word == "deff" && hasParameter) {
            m_defaultFont = int(parameter);
        } else if (word == "f" && hasParameter) {
            // Inside the font table, \fN starts the definition that a later \fcharset applies to;
            // elsewhere it selects the group's font.
            if (m_state.fontTable)
                m_definingFont = int(parameter);
            else
                m_state.font = int(parameter);
        } else if (word == "fcharset" && hasParameter) {
            if (m_state.fontTable && m_definingFont >= 0)
                m_fontCharsets[m_definingFont] = int(parameter);
        } else if (word == "plain") {
            // \plain drops the group's font, so text falls back to the \deff font.
            m_state.font = -1;
        } else {
            const QString symbol = symbolOfWord(word);
            if (!symbol.isEmpty())
                emitText(symbol);
        }
        return next;
    }

    const QByteArray &m_s;
    BoundedText m_out;
    State m_state;
    std::vector<State> m_stack;
    std::map<int, int> m_fontCharsets;
    // 1252 applies until the header names another page.
    int m_ansiCodePage = 1252;
    int m_defaultFont = -1;
    // Remembered across the font table's subgroups until the next \fN replaces it.
    int m_definingFont = -1;
    QByteArray m_pending;
    int m_pendingPage = 1252;
};

// ---- HTML ----

// A document that never fetches images, style sheets or anything else named in the page.
class OfflineDocument : public QTextDocument
{
protected:
    // Every resource request yields an empty value, so setHtml never reads images, style sheets or
    // linked files.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

QString decodeHtml(const QByteArray &bytes, const QString &declared)
{
    // A byte order mark wins over every declaration. A UTF-16 text that fails to decode gives
    // empty text instead of trying the later steps.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextDecoding::utf8(bytes);
    if (bytes.startsWith("\xFF\xFE"))
        return TextDecoding::decode(bytes.mid(2), QStringLiteral("UTF-16LE")).value_or(QString());
    if (bytes.startsWith("\xFE\xFF"))
        return TextDecoding::decode(bytes.mid(2), QStringLiteral("UTF-16BE")).value_or(QString());
    // The charset the caller passes comes next; if it cannot decode the bytes, the page's own meta
    // tag is tried.
    if (!declared.isEmpty()) {
        if (auto text = TextDecoding::decode(bytes, declared))
            return *text;
    }
    // Matches both meta forms: `<meta charset="UTF-8">` and `content="text/html;
    // charset=ISO-8859-2"` capture "UTF-8" and "ISO-8859-2".
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9_.:\-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first 4096 bytes are searched, read as Latin-1 so that any byte maps to one
    // character.
    const auto match = meta.match(QString::fromLatin1(bytes.left(4096)));
    if (match.hasMatch()) {
        if (auto text = TextDecoding::decode(bytes, match.captured(1)))
            return *text;
    }
    // Without any declaration, valid UTF-8 is taken as UTF-8 and anything else as windows-1252.
    if (TextDecoding::isValidUtf8(bytes))
        return TextDecoding::utf8(bytes);
    return TextDecoding::decode(bytes, QStringLiteral("windows-1252")).value_or(QString());
}

// Elements nested deeper than this lose their tags before the page is laid out; their
// text stays. Laying a page out costs time for every element times its depth: a page of
// one megabyte nested thousands deep took minutes.
constexpr int deepestNesting = 64;

// Elements whose end tag may be left out (or that have none): they do not count as
// nesting, so a page of paragraphs without their end tags keeps all of its tags.
bool nestsNothing(QStringView name)
{
    static const QSet<QString> names = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),
        QStringLiteral("col"),   QStringLiteral("dd"),     QStringLiteral("dt"),
        QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("img"),
        QStringLiteral("input"), QStringLiteral("li"),     QStringLiteral("link"),
        QStringLiteral("meta"),  QStringLiteral("option"), QStringLiteral("p"),
        QStringLiteral("param"), QStringLiteral("source"), QStringLiteral("tbody"),
        QStringLiteral("td"),    QStringLiteral("tfoot"),  QStringLiteral("th"),
        QStringLiteral("thead"), QStringLiteral("tr"),     QStringLiteral("track"),
        QStringLiteral("wbr"),
    };
    return names.contains(name.toString());
}

// Elements whose content is text, not markup, up to their end tag.
bool holdsRawText(QStringView name)
{
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"title";
}

// The index just past the tag that starts at `from` ('<'): its '>' outside quoted
// attribute values, or the end of the text.
qsizetype tagEnd(const QString &html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        // A '>' inside a quoted value does not end the tag: `<a title="x>y">` ends after its last
        // '>'.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    // A tag with no closing '>' runs to the end of the text.
    return html.size();
}

// The page with the tags of elements nested deeper than deepestNesting left out, in one
// pass. Comments, declarations and the content of scripts and styles are kept as they are.
QString withNestingCapped(const QString &html)
{
    QString out;
    out.reserve(html.size());
    int depth = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        // Text between tags is copied unchanged.
        const qsizetype open = html.indexOf(u'<', i);
        if (open < 0) {
            out += QStringView(html).mid(i);
            break;
        }
        out += QStringView(html).mid(i, open - i);
        // A comment is copied whole; one with no "-->" takes the rest of the page.
        if (QStringView(html).mid(open).startsWith(u"<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), open + 4);
            i = close < 0 ? html.size() : close + 3;
            out += QStringView(html).mid(open, i - open);
            continue;
        }
        const qsizetype end = tagEnd(html, open);
        const QStringView tag = QStringView(html).mid(open, end - open);
        const bool closing = tag.size() > 1 && tag.at(1) == u'/';
        const qsizetype nameStart = closing ? 2 : 1;
        qsizetype nameEnd = nameStart;
        // A name is letters, digits, '-' and ':'. "<!DOCTYPE" and a '<' before a space give an
        // empty name and are copied as they are.
        while (nameEnd < tag.size() && (tag.at(nameEnd).isLetterOrNumber() ||
                                        tag.at(nameEnd) == u'-' || tag.at(nameEnd) == u':'))
            ++nameEnd;
        // Lower-cased so the raw-text and no-nesting lookups match any case.
        const QString name = tag.mid(nameStart, nameEnd - nameStart).toString().toLower();
        i = end;
        if (holdsRawText(name)) {
            out += tag;
            if (!closing) { // kept whole, at any depth, so its content never shows as text
                const qsizetype close =
                    html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                const qsizetype rawEnd = close < 0 ? html.size() : close;
                out += QStringView(html).mid(i, rawEnd - i);
                i = rawEnd;
            }
            continue;
        }
        if (name.isEmpty() || nestsNothing(name) || tag.endsWith(u"/>")) {
            out += tag; // text that only looks like a tag, a declaration, or no nesting
            continue;
        }
        // With deepestNesting 64, the 65th nested <div> and its matching </div> are both dropped,
        // and the next end tag at depth 64 is kept. Depth never goes below zero, so stray end tags
        // change nothing.
        if (closing) {
            if (depth <= deepestNesting)
                out += tag;
            depth = std::max(depth - 1, 0);
            continue;
        }
        if (++depth <= deepestNesting)
            out += tag;
    }
    return out;
}

// Guards converterSetting(); both function-local statics are created once, on first use, from any
// thread.
QMutex &converterLock()
{
    static QMutex mutex;
    return mutex;
}

DocConverter &converterSetting()
{
    static DocConverter converter;
    return converter;
}

bool looksLikeHtml(const QByteArray &head)
{
    // Any "<html" within the first 1024 bytes counts, so a page after a comment or an XML
    // declaration is still caught.
    const QByteArray start = head.left(1024).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html") ||
           start.contains("<html");
}

} // namespace

QString docxText(const QString &path, qsizetype limit)
{
    BoundedText out(limit);
    QStringList stack;
    // Every start tag inside a skipped subtree raises skipDepth and its end tag lowers it, so the
    // whole subtree's text is dropped.
    int skipDepth = 0; // inside alternate content or deleted/field-code text
    walkXml(path, mainDocumentPart(path), [&](QXmlStreamReader &xml) {
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const QString name = xml.name().toString();
            // The stack of local names gives each element's parent, since tab, break and no-break
            // hyphen count only directly inside a run.
            const QString parent = stack.isEmpty() ? QString() : stack.constLast();
            stack << name;
            if (skipDepth > 0 || name == QLatin1String("Fallback") ||
                name == QLatin1String("delText") || name == QLatin1String("instrText")) {
                ++skipDepth;
                break;
            }
            if (parent == QLatin1String("r")) {
                if (name == QLatin1String("tab"))
                    out.append(QLatin1Char('\t'));
                else if (name == QLatin1String("br") || name == QLatin1String("cr"))
                    out.append(QLatin1Char('\n'));
                else if (name == QLatin1String("noBreakHyphen"))
                    out.append(QLatin1Char('-'));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty())
                stack.removeLast();
            if (skipDepth > 0)
                --skipDepth;
            else if (xml.name() == QLatin1String("p"))
                out.append(QLatin1Char('\n'));
            break;
        case QXmlStreamReader::Characters:
            // Text counts only when its innermost element is a text element; other character data
            // is left out.
            if (skipDepth == 0 && !stack.isEmpty() && stack.constLast() == QLatin1String("t"))
                out.append(xml.text().toString());
            break;
        default:
            break;
        }
        // Stops the zip read once the output is full.
        return !out.full();
    });
    return out.text();
}

QString odtText(const QString &path, qsizetype limit)
{
    BoundedText out(limit);
    // paragraphDepth counts open paragraphs and headings; text outside them is dropped.
    int paragraphDepth = 0;
    int skipDepth = 0;
    // Tracks whether the output ends on a space, so white space is collapsed across separate text
    // nodes as well.
    bool afterSpace = true;
    walkXml(path, QStringLiteral("content.xml"), [&](QXmlStreamReader &xml) {
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const auto name = xml.name();
            if (skipDepth > 0 || name == QLatin1String("annotation") ||
                name == QLatin1String("tracked-changes") || name == QLatin1String("desc") ||
                name == QLatin1String("title")) {
                ++skipDepth;
                break;
            }
            if (name == QLatin1String("p") || name == QLatin1String("h")) {
                ++paragraphDepth;
                afterSpace = true;
            } else if (paragraphDepth > 0 && name == QLatin1String("s")) {
                int count = 1;
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    // A missing or non-numeric c attribute counts as one space; a larger count is
                    // capped at 1000: c="5" gives five spaces.
                    if (attribute.name() == QLatin1String("c"))
                        count = attribute.value().toInt();
                }
                out.append(QString(std::clamp(count, 1, 1000), QLatin1Char(' ')));
                afterSpace = false;
            } else if (paragraphDepth > 0 && name == QLatin1String("tab")) {
                out.append(QLatin1Char('\t'));
                afterSpace = false;
            } else if (paragraphDepth > 0 && name == QLatin1String("line-break")) {
                out.append(QLatin1Char('\n'));
                afterSpace = true;
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const auto name = xml.name();
            if (skipDepth > 0) {
                --skipDepth;
            } else if (name == QLatin1String("p") || name == QLatin1String("h")) {
                --paragraphDepth;
                out.append(QLatin1Char('\n'));
                afterSpace = true;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (skipDepth == 0 && paragraphDepth > 0) {
                const QString text = collapseSpaces(xml.text(), afterSpace);
                if (!text.isEmpty()) {
                    out.append(text);
                    // A text node ending in a space makes the next node's leading white space
                    // vanish.
                    afterSpace = text.endsWith(QLatin1Char(' '));
                }
            }
            break;
        default:
            break;
        }
        return !out.full();
    });
    return out.text();
}

QString rtfText(const QByteArray &rtf, qsizetype limit)
{
    return RtfStripper(rtf, limit).run();
}

QString htmlText(const QByteArray &html, const QString &charset)
{
    OfflineDocument document;
    // The page is decoded, its deepest tags are removed, and then it is laid out without loading
    // any resource.
    document.setHtml(withNestingCapped(decodeHtml(html, charset)));
    QString text = document.toPlainText();
    // Removes the placeholder characters that images and other objects leave in the plain text.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString webArchiveText(const QByteArray &archive)
{
    // A web archive is a binary property list; only its main resource is read, and subresources
    // are ignored.
    const auto root = PropertyList::parseBinary(archive);
    if (!root)
        return {};
    const QVariantMap main = root->toMap().value(QStringLiteral("WebMainResource")).toMap();
    const QByteArray data = main.value(QStringLiteral("WebResourceData")).toByteArray();
    const QString type = main.value(QStringLiteral("WebResourceMIMEType")).toString().toLower();
    const QString charset = main.value(QStringLiteral("WebResourceTextEncodingName")).toString();
    if (data.isEmpty())
        return {};
    // Plain text is decoded with the archive's encoding name, or UTF-8 when none is given; if that
    // fails, it is decoded as UTF-8.
    if (type.startsWith(QLatin1String("text/plain"))) {
        if (auto text =
                TextDecoding::decode(data, charset.isEmpty() ? QStringLiteral("UTF-8") : charset))
            return *text;
        return TextDecoding::utf8(data);
    }
    // Any other type is read as HTML, with the archive's encoding name as the declared charset.
    return htmlText(data, charset);
}

DocConverter docConverter()
{
    // Returns a copy taken under the lock, so a worker keeps one consistent setting even while
    // setDocConverter runs.
    QMutexLocker locker(&converterLock());
    return converterSetting();
}

void setDocConverter(const DocConverter &converter)
{
    QMutexLocker locker(&converterLock());
    converterSetting() = converter;
}

QString docText(const QString &path)
{
    const DocConverter converter = docConverter();
    // Resolves the program name through the search path; no such program gives empty text.
    const QString program = QStandardPaths::findExecutable(converter.program);
    if (program.isEmpty())
        return {};
    QProcess process;
    process.setProgram(program);
    // The document's absolute path comes after the configured arguments.
    process.setArguments(converter.arguments + QStringList{QFileInfo(path).absoluteFilePath()});
    // Standard input is empty, so the converter cannot wait on it; its error output is discarded.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        return {};
    // The setting's timeout count is passed as milliseconds. A converter still running after it is
    // killed and given up to 5 s to exit.
    if (!process.waitForFinished(int(converter.timeout.count()))) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    // A crash or a nonzero exit code gives empty text, even if some output was written.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return TextDecoding::utf8(process.readAllStandardOutput());
}

QString read(const QString &path, qsizetype limit)
{
    const QString ext = Extractor::pathExtension(path);
    if (ext == QLatin1String("docx"))
        return docxText(path, limit);
    if (ext == QLatin1String("odt"))
        return odtText(path, limit);
    if (ext == QLatin1String("rtf"))
        return rtfText(readWhole(path), limit);
    // An RTFD bundle is a directory holding "TXT.rtf"; a plain file with this extension is read as
    // RTF itself.
    if (ext == QLatin1String("rtfd")) {
        const QFileInfo info(path);
        if (!info.isDir())
            return rtfText(readWhole(path), limit);
        const QFileInfo inner(QDir(path).filePath(QStringLiteral("TXT.rtf")));
        // A missing inner file, or one over Extractor::sizeLimit, gives empty text.
        if (!inner.isFile() || inner.size() > Extractor::sizeLimit)
            return {};
        return rtfText(readWhole(inner.filePath()), limit);
    }
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return htmlText(readWhole(path));
    if (ext == QLatin1String("webarchive"))
        return webArchiveText(readWhole(path));
    if (ext == QLatin1String("doc")) {
        // Many ".doc" files are rich text or web pages saved under Word's extension.
        const QByteArray head = RegularFile::read(path, 1024).value_or(QByteArray());
        // Rich text starts with "{\rtf"; web pages are recognised by looksLikeHtml.
        if (head.startsWith("{\\rtf"))
            return rtfText(readWhole(path), limit);
        if (looksLikeHtml(head))
            return htmlText(readWhole(path));
        // Anything else is handed to the external converter.
        return docText(path);
    }
    return {}; // "pages" and anything else: not read
}

} // namespace OfficeReader
