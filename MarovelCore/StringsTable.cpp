#include "StringsTable.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

bool isPluralCategory(const QString &name)
{
    // Only these six names may be keys inside a plural dictionary; a name such as several makes
    // the parse fail.
    static const QStringList categories{QStringLiteral("zero"), QStringLiteral("one"),
                                        QStringLiteral("two"),  QStringLiteral("few"),
                                        QStringLiteral("many"), QStringLiteral("other")};
    return categories.contains(name);
}

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::optional<StringsTable::Table> table()
    {
        StringsTable::Table result;
        skipSpace();
        // An old-style dictionary may also be wrapped in braces.
        const bool braced = peek() == u'{';
        if (braced) {
            ++m_pos;
            skipSpace();
        }
        while (m_ok && !atEnd() && !(braced && peek() == u'}')) {
            const auto key = word();
            skipSpace();
            if (!key || peek() != u'=')
                return std::nullopt;
            ++m_pos;
            skipSpace();
            if (peek() == u'{') {
                auto variants = pluralVariants();
                if (!variants)
                    return std::nullopt;
                // Every plural key gets its other variant as its plain text, which
                // pluralVariants() guarantees exists. For example, n = { one = "1 file"; other =
                // "%d files"; }; stores "%d files" as the text of n.
                result.texts.insert(*key, variants->value(QStringLiteral("other")));
                result.plurals.insert(*key, std::move(*variants));
            } else {
                const auto value = word();
                if (!value)
                    return std::nullopt;
                result.texts.insert(*key, *value);
                // When a key repeats, the last entry wins; removing the old variants stops text()
                // from answering with stale plurals.
                result.plurals.remove(*key);
            }
            skipSpace();
            if (peek() != u';')
                return std::nullopt;
            ++m_pos;
            skipSpace();
        }
        if (braced) {
            if (peek() != u'}')
                return std::nullopt;
            ++m_pos;
            skipSpace();
        }
        // Trailing content after the entries, or after the closing brace, fails, as does an
        // unterminated comment.
        if (!m_ok || !atEnd())
            return std::nullopt;
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // Returning a null QChar at the end lets the callers' checks for =, ; and } simply fail
    // instead of indexing past the text.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'*') {
                const qsizetype end = m_text.indexOf(u"*/", m_pos + 2);
                if (end < 0) {
                    m_ok = false;
                    m_pos = m_text.size();
                    return;
                }
                m_pos = end + 2;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'/') {
                // The line comment runs to the newline, which is also skipped, or to the end of
                // the text.
                const qsizetype end = m_text.indexOf(u'\n', m_pos);
                m_pos = end < 0 ? m_text.size() : end + 1;
            } else {
                return;
            }
        }
    }

    // A nested dictionary of texts by plural category, "other" among them.
    std::optional<QHash<QString, QString>> pluralVariants()
    {
        // The caller has already seen the opening brace.
        ++m_pos; // opening brace
        QHash<QString, QString> variants;
        skipSpace();
        while (m_ok && !atEnd() && peek() != u'}') {
            const auto category = word();
            skipSpace();
            // A repeated category fails; two one entries, for example, make the parse fail.
            if (!category || !isPluralCategory(*category) || variants.contains(*category)
                || peek() != u'=')
                return std::nullopt;
            ++m_pos;
            skipSpace();
            const auto text = word();
            skipSpace();
            if (!text || peek() != u';')
                return std::nullopt;
            ++m_pos;
            skipSpace();
            variants.insert(*category, *text);
        }
        // The other variant is required because table() and Table::text fall back on it.
        if (!m_ok || peek() != u'}' || !variants.contains(QStringLiteral("other")))
            return std::nullopt;
        ++m_pos;
        return variants;
    }

    std::optional<QString> word()
    {
        if (peek() == u'"')
            return quoted();
        QString out;
        while (!atEnd()) {
            const QChar c = peek();
            // A bare word is a run of letters, digits and _ . - / : $; for example, app.title/v2
            // is one word, while a space or = ends it. An empty run is no word.
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-' || c == u'/'
                  || c == u':' || c == u'$'))
                break;
            out += c;
            ++m_pos;
        }
        if (out.isEmpty())
            return std::nullopt;
        return out;
    }

    std::optional<QString> quoted()
    {
        ++m_pos; // opening quote
        QString out;
        while (!atEnd()) {
            const QChar c = m_text[m_pos++];
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out += c;
                continue;
            }
            // A backslash as the last character fails the string.
            if (atEnd())
                return std::nullopt;
            const QChar e = m_text[m_pos++];
            switch (e.unicode()) {
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case 'a': out += QChar(7); break;
            case 'b': out += QChar(8); break;
            case 'f': out += QChar(12); break;
            case 'v': out += QChar(11); break;
            case 'u':
            case 'U': {
                if (m_pos + 4 > m_text.size())
                    return std::nullopt;
                bool ok = false;
                const uint code = m_text.mid(m_pos, 4).toUInt(&ok, 16);
                if (!ok)
                    return std::nullopt;
                out += QChar(char16_t(code));
                m_pos += 4;
                break;
            }
            default:
                out += e; // \" \\ \' and any other escaped character stand for themselves
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

} // namespace

namespace StringsTable {

std::optional<QString> Table::text(const QString &key, const QString &category) const
{
    const auto found = texts.constFind(key);
    if (found == texts.cend())
        return std::nullopt;
    // A category absent from the variants gets the plain text, which for plural keys is the other
    // variant; for example, few with only one and other given yields the other text.
    if (const auto variants = plurals.constFind(key); variants != plurals.cend())
        return variants->value(category, *found);
    return *found;
}

std::optional<Table> parse(const QString &text)
{
    return Parser(text).table();
}

std::optional<Table> load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The encoding is taken from a byte-order mark when there is one, and is UTF-8 otherwise;
    // invalid sequences set hasError, which rejects the file.
    auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    // A leading U+FEFF would otherwise stop the first key from being read as a word.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parse(text);
}

} // namespace StringsTable
