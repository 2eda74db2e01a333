#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Reader of ".strings" tables: a text property list whose root is a dictionary of
// "key" = "value"; entries, with block and line comments and the usual backslash escapes
// (n, t, r, quotes, backslash, uXXXX and UXXXX). Unquoted keys and values of letters,
// digits and _.-/: are accepted too.
//
// A text that depends on a count gives one variant per plural category instead of a single
// value, in a nested dictionary that must hold "other":
//     "已复制 %lld 项" = { one = "Copied %lld item"; other = "Copied %lld items"; };
// The categories are those of the Unicode plural rules: zero, one, two, few, many, other.
namespace StringsTable {

struct Table
{
    // Every key's text; for a key with plural variants, its "other" variant.
    QHash<QString, QString> texts;
    // The variants by plural category of the keys that have them.
    QHash<QString, QHash<QString, QString>> plurals;

    bool isEmpty() const { return texts.isEmpty(); }
    bool contains(const QString &key) const { return texts.contains(key); }
    // The text of `key` for plural `category`: its variant for that category, else its
    // single or "other" text; nothing when the table lacks the key.
    std::optional<QString> text(const QString &key, const QString &category) const;
};

// The table in `text`, or nothing when it is not a well-formed dictionary of texts.
std::optional<Table> parse(const QString &text);

// The table in the UTF-8 or UTF-16 (with byte-order mark) file at `path`; nothing when the
// file cannot be read or does not parse.
std::optional<Table> load(const QString &path);

} // namespace StringsTable
