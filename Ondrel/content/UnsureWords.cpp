#include "UnsureWords.h"

#include "TextRecognition.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>
#include <utility>

namespace UnsureWords {

namespace {

using Span = std::pair<qsizetype, qsizetype>; // start, end (past the last character)

// A recognised line without its marks, and where its unsure words stand.
struct MarkedLine
{
    QString text;
    QList<Span> unsure;
};

MarkedLine unmarked(const QString &marked)
{
    MarkedLine line;
    qsizetype opened = -1;
    for (const QChar c : marked) {
        if (c == QChar(TextRecognition::unsureOpen)) {
            opened = line.text.size();
        } else if (c == QChar(TextRecognition::unsureClose)) {
            if (opened >= 0)
                line.unsure.append({opened, line.text.size()});
            opened = -1;
        } else {
            line.text += c;
        }
    }
    return line;
}

bool isHan(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// Whether two neighbouring characters belong to one word: a name's word found inside a
// longer word of the line is not that word. Chinese sets no spaces between words.
bool sameWord(QChar a, QChar b)
{
    return a.isLetterOrNumber() && b.isLetterOrNumber() && !isHan(a) && !isHan(b);
}

// Characters the name parts' file-name-safe form turns into "_" between two words.
bool isSeparator(QChar c)
{
    return c.isSpace() || QStringView(u"\\/:*?\"<>|").contains(c);
}

bool overlapsUnsure(const MarkedLine &line, Span span)
{
    return std::any_of(line.unsure.begin(), line.unsure.end(), [&](const Span &unsure) {
        return span.first < unsure.second && unsure.first < span.second;
    });
}

// Where `word` stands in the line as a whole word, at or after `from`; optionally only
// where nothing but separators stand between `from` and it.
std::optional<Span> find(const QString &line, const QString &word, qsizetype from, bool adjacent)
{
    for (qsizetype at = line.indexOf(word, from, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        const bool whole = (at == 0 || !sameWord(line[at - 1], word.front()))
                           && (end == line.size() || !sameWord(word.back(), line[end]));
        if (!whole)
            continue;
        if (adjacent && !std::all_of(line.begin() + from, line.begin() + at, isSeparator))
            return std::nullopt;
        return Span{at, end};
    }
    return std::nullopt;
}

// Where `word` ends right before `to` on the line, with only separators between.
std::optional<Span> findBefore(const QString &line, const QString &word, qsizetype to)
{
    qsizetype end = to;
    while (end > 0 && isSeparator(line[end - 1]))
        --end;
    const qsizetype at = end - word.size();
    if (at < 0 || line.mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (at > 0 && sameWord(line[at - 1], word.front()))
        return std::nullopt;
    return Span{at, end};
}

// The figure of an amount as a name writes it ("7.80" of "MYR7.80", "4.11" of "$4.11"); the
// line may print another sign or code before it. Empty for a word that is no such amount.
QString figureOf(const QString &word)
{
    qsizetype start = 0;
    while (start < word.size() && !word[start].isDigit())
        ++start;
    if (start == 0 || start == word.size())
        return {};
    const QString figure = word.mid(start);
    const bool number = std::all_of(figure.begin(), figure.end(), [](QChar c) {
        return c.isDigit() || c == u'.' || c == u',';
    });
    return number ? figure : QString();
}

// Where the word stands on the line over an unsure word, if it does.
std::optional<Span> unsureAt(const MarkedLine &line, const QString &word)
{
    for (const QString &written : {word, figureOf(word)}) {
        if (written.isEmpty())
            continue;
        std::optional<Span> found;
        for (qsizetype from = 0;; from = found->first + 1) {
            found = find(line.text, written, from, false);
            if (!found)
                break;
            if (overlapsUnsure(line, *found))
                return found;
        }
    }
    return std::nullopt;
}

// Marks the words of the base that are unsure on this line, with the words next to them.
void markUnsure(const QStringList &words, const MarkedLine &line, QList<bool> &dropped)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const std::optional<Span> found = unsureAt(line, words[i]);
        if (!found)
            continue;
        dropped[i] = true;
        Span run = *found;
        for (qsizetype next = i + 1; next < words.size(); ++next) {
            const auto after = find(line.text, words[next], run.second, true);
            if (!after)
                break;
            dropped[next] = true;
            run.second = after->second;
        }
        for (qsizetype previous = i - 1; previous >= 0; --previous) {
            const auto before = findBefore(line.text, words[previous], run.first);
            if (!before)
                break;
            dropped[previous] = true;
            run.first = before->first;
        }
    }
}

} // namespace

QString withoutUnsure(const QString &base, const QStringList &markedLines, const QStringList &confirmed)
{
    if (markedLines.isEmpty() || base.isEmpty())
        return base;
    const QStringList words = base.split(u'_', Qt::SkipEmptyParts);
    QList<bool> dropped(words.size(), false);
    for (const QString &marked : markedLines)
        markUnsure(words, unmarked(marked), dropped);
    QStringList kept;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!dropped[i] || confirmed.contains(words[i]))
            kept << words[i];
    }
    const QString result = kept.join(u'_');
    return std::any_of(result.begin(), result.end(), [](QChar c) { return c.isLetterOrNumber(); })
               ? result
               : QString();
}

QString sureText(const QString &text, const QStringList &markedLines)
{
    if (markedLines.isEmpty())
        return text;
    QHash<QString, QList<Span>> unsureOf;
    for (const QString &marked : markedLines) {
        const MarkedLine line = unmarked(marked);
        unsureOf[line.text] << line.unsure;
    }
    QString sure = text;
    qsizetype start = 0;
    while (start <= sure.size()) {
        qsizetype end = sure.indexOf(u'\n', start);
        if (end < 0)
            end = sure.size();
        const auto found = unsureOf.constFind(text.mid(start, end - start));
        if (found != unsureOf.constEnd()) {
            for (const Span &span : *found) {
                for (qsizetype i = start + span.first; i < start + span.second && i < end; ++i)
                    sure[i] = u' ';
            }
        }
        start = end + 1;
    }
    return sure;
}

} // namespace UnsureWords
