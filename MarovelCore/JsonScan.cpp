#include "JsonScan.h"

#include <string>
#include <vector>

namespace {

enum class Status { Ok, End, Bad };

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c)
{
    return isDigit(c) ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
}

// Walks the text once, keeping the open objects and arrays on a stack of its own rather than
// on the call stack, so any depth the memory holds can be scanned.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text) : m_text(text) {}

    // One whole value at the top, white space around it.
    Status document()
    {
        skipSpace();
        for (;;) {
            // A value starts here.
            if (atEnd())
                return Status::End;
            const char c = peek();
            if (c == '{' || c == '[') {
                ++m_pos;
                skipSpace();
                if (atEnd())
                    return Status::End;
                if (peek() == closing(c)) {
                    ++m_pos;
                    valueEnded();
                } else {
                    m_open.push_back(c);
                    if (c == '{') {
                        if (const Status s = memberName(); s != Status::Ok)
                            return s;
                    }
                    continue;
                }
            } else if (const Status s = scalar(); s != Status::Ok) {
                return s;
            }
            // A value has ended: close the containers it ends, up to one that goes on.
            for (;;) {
                skipSpace();
                if (m_open.empty())
                    return atEnd() ? Status::Ok : Status::Bad;
                if (atEnd())
                    return Status::End;
                const char open = m_open.back();
                const char next = m_text.at(m_pos++);
                if (next != ',' && next != closing(open))
                    return Status::Bad;
                if (m_open.size() == 1 && open == '{' && m_watched)
                    m_found = JsonScan::Span{m_valueStart, m_valueEnd - m_valueStart};
                if (next == ',') {
                    skipSpace();
                    if (open == '{') {
                        if (const Status s = memberName(); s != Status::Ok)
                            return s;
                    }
                    break;
                }
                m_open.pop_back();
                valueEnded();
            }
        }
    }

    // Watches the members of the top-level object for `key`. A member is found once the
    // comma or brace after its value has been read, so a value cut off at the end of the
    // text never counts.
    void watch(QLatin1StringView key) { m_key = key; }
    std::optional<JsonScan::Span> found() const { return m_found; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text.at(m_pos); }
    static char closing(char open) { return open == '{' ? '}' : ']'; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            ++m_pos;
    }

    // A member's name and the colon after it, up to its value. For the top-level object the
    // name is compared with the watched key and the value's start noted.
    Status memberName()
    {
        if (atEnd())
            return Status::End;
        if (peek() != '"')
            return Status::Bad;
        const bool top = m_open.size() == 1 && !m_key.isEmpty();
        QByteArray name;
        if (const Status s = string(top ? &name : nullptr); s != Status::Ok)
            return s;
        skipSpace();
        if (atEnd())
            return Status::End;
        if (m_text.at(m_pos++) != ':')
            return Status::Bad;
        skipSpace();
        if (top) {
            m_watched = name == QByteArrayView(m_key.data(), m_key.size());
            m_valueStart = m_pos;
        }
        return Status::Ok;
    }

    Status scalar()
    {
        Status status = Status::Bad;
        switch (peek()) {
        case '"': status = string(nullptr); break;
        case 't': status = literal("true"); break;
        case 'f': status = literal("false"); break;
        case 'n': status = literal("null"); break;
        default: status = number();
        }
        if (status == Status::Ok)
            valueEnded();
        return status;
    }

    // Notes where a member value of the top-level object ends (white space after it aside).
    void valueEnded()
    {
        if (m_open.size() == 1 && m_open.back() == '{')
            m_valueEnd = m_pos;
    }

    Status literal(const char *word)
    {
        for (const char *c = word; *c; ++c, ++m_pos) {
            if (atEnd())
                return Status::End;
            if (peek() != *c)
                return Status::Bad;
        }
        return Status::Ok;
    }

    Status digits()
    {
        if (atEnd())
            return Status::End;
        if (!isDigit(peek()))
            return Status::Bad;
        while (!atEnd() && isDigit(peek()))
            ++m_pos;
        return Status::Ok;
    }

    Status number()
    {
        if (peek() == '-' && ++m_pos >= m_text.size())
            return Status::End;
        if (!isDigit(peek()))
            return Status::Bad;
        if (peek() == '0')
            ++m_pos;
        else if (const Status s = digits(); s != Status::Ok)
            return s;
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (const Status s = digits(); s != Status::Ok)
                return s;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (const Status s = digits(); s != Status::Ok)
                return s;
        }
        return Status::Ok;
    }

    // A string; `decoded` receives its ASCII content (other characters as 0xFF), enough to
    // compare a key with an ASCII name.
    Status string(QByteArray *decoded)
    {
        ++m_pos; // the opening quote
        for (;;) {
            if (atEnd())
                return Status::End;
            const char c = m_text.at(m_pos++);
            if (c == '"')
                return Status::Ok;
            if (static_cast<unsigned char>(c) < 0x20)
                return Status::Bad;
            if (c != '\\') {
                if (decoded)
                    *decoded += static_cast<unsigned char>(c) < 0x80 ? c : '\xff';
                continue;
            }
            if (atEnd())
                return Status::End;
            const char e = m_text.at(m_pos++);
            static constexpr char simple[] = "\"\\/bfnrt";
            static constexpr char meaning[] = "\"\\/\b\f\n\r\t";
            if (const char *at = std::char_traits<char>::find(simple, 8, e)) {
                if (decoded)
                    *decoded += meaning[at - simple];
                continue;
            }
            if (e != 'u')
                return Status::Bad;
            unsigned code = 0;
            for (int i = 0; i < 4; ++i, ++m_pos) {
                if (atEnd())
                    return Status::End;
                if (!isHex(peek()))
                    return Status::Bad;
                code = code * 16 + hexValue(peek());
            }
            if (decoded)
                *decoded += code < 0x80 ? char(code) : '\xff';
        }
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
    std::vector<char> m_open; // '{' or '[' for each container not yet closed
    QLatin1StringView m_key;
    bool m_watched = false;   // the current member of the top-level object is the key
    qsizetype m_valueStart = 0;
    qsizetype m_valueEnd = 0;
    std::optional<JsonScan::Span> m_found;
};

} // namespace

namespace JsonScan {

Shape shape(const QByteArray &text)
{
    switch (Scanner(text).document()) {
    case Status::Ok: return Shape::Complete;
    case Status::End: return Shape::Truncated;
    case Status::Bad: return Shape::Invalid;
    }
    return Shape::Invalid;
}

namespace {

std::optional<Span> findMember(const QByteArray &text, QLatin1StringView key, bool prefix)
{
    qsizetype first = 0;
    while (first < text.size() && isSpace(text.at(first)))
        ++first;
    if (first == text.size() || text.at(first) != '{')
        return std::nullopt;
    Scanner scanner(text);
    scanner.watch(key);
    const Status status = scanner.document();
    if (status != Status::Ok && !(prefix && status == Status::End))
        return std::nullopt;
    return scanner.found();
}

} // namespace

std::optional<Span> memberSpan(const QByteArray &text, QLatin1StringView key)
{
    return findMember(text, key, false);
}

std::optional<Span> leadingMemberSpan(const QByteArray &text, QLatin1StringView key)
{
    return findMember(text, key, true);
}

std::optional<QByteArray> memberText(const QByteArray &text, QLatin1StringView key)
{
    const auto span = memberSpan(text, key);
    if (!span)
        return std::nullopt;
    return withoutSpace(text.mid(span->start, span->length));
}

QByteArray withoutSpace(const QByteArray &value)
{
    QByteArray compact;
    compact.reserve(value.size());
    bool inString = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (inString) {
            compact += c;
            if (c == '\\' && i + 1 < value.size())
                compact += value.at(++i); // the escaped character, a quote included
            else if (c == '"')
                inString = false;
        } else if (!isSpace(c)) {
            compact += c;
            inString = c == '"';
        }
    }
    return compact;
}

} // namespace JsonScan
