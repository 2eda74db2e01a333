#include "NameKeeping.h"

#include "Localization.h"
#include "NameReading.h"
#include "ScenarioDetector.h"

#include <QSet>

#include <algorithm>

namespace NameKeeping {

// The words the kinds fall back on when the text gave nothing better, in the interface
// language, as their names write them.
bool isKindLabel(const QString &part)
{
    static const char *const labels[] = {LKey("发票"),   LKey("截图"), LKey("合同协议"), LKey("行程"),
                                         LKey("行程单"), LKey("银行"), LKey("对账单"),   LKey("付款"),
                                         LKey("凭证"),   LKey("证件")};
    if (part == u"paper")
        return true;
    for (const char *label : labels) {
        if (part == ScenarioDetector::slug(L(label)))
            return true;
    }
    return false;
}

namespace {

// The base with more parts after it, each made file-name-safe.
QString extended(const QString &base, const QStringList &parts)
{
    QStringList kept;
    if (!base.isEmpty())
        kept << base;
    for (const QString &part : parts) {
        const QString safe = ScenarioDetector::slug(part);
        if (!safe.isEmpty())
            kept << safe;
    }
    return kept.join(u'_');
}

bool isHan(QChar c)
{
    return c.script() == QChar::Script_Han;
}

// A word in lower case without its accents: "Résumé" reads "resume".
QString folded(const QString &word)
{
    QString out;
    for (QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    }
    return out;
}

// The pieces of a name's word: its runs of letters and digits, a run of ideographs apart
// from the letters beside it ("team-sync-notes" reads team, sync, notes; "iPhone手机"
// reads iPhone, 手机).
QStringList piecesOf(const QString &word)
{
    QStringList pieces;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty())
            pieces << piece;
        piece.clear();
    };
    for (QChar c : word) {
        if (!c.isLetterOrNumber() && c.category() != QChar::Mark_NonSpacing) {
            flush();
            continue;
        }
        if (!piece.isEmpty() && isHan(piece.back()) != isHan(c))
            flush();
        piece += c;
    }
    flush();
    return pieces;
}

// Words that tie a phrase together, or tell copies apart, and say nothing of a document.
bool isFunctionWord(const QString &lower)
{
    static const QSet<QString> words{"the",  "and",    "for",   "with",   "from",   "into",
                                     "about", "our",   "your",  "this",   "that",   "how",
                                     "what", "why",    "are",   "was",    "first",  "second",
                                     "third", "latest", "updated", "misc", "other", "stuff"};
    return words.contains(lower);
}

// A piece worth keeping: an ideograph run, or a word of three letters or more (and "CV")
// that is neither generic nor a function word. Numbers are dates or identifiers, which
// other checks keep.
bool isMeaningful(const QString &piece)
{
    if (isHan(piece.front()))
        return !NameReading::isGenericWord(piece);
    int letters = 0;
    for (QChar c : piece)
        letters += c.isLetter() ? 1 : 0;
    const QString lower = folded(piece);
    if (letters < 3 && lower != u"cv")
        return false;
    return !NameReading::isGenericWord(lower) && !isFunctionWord(lower);
}

// The words a kind's label in a name stands for.
struct KindWords
{
    const char *label;
    QStringList words;
};

const QList<KindWords> &kindWords()
{
    static const QList<KindWords> table{
        {LKey("行程单"),
         {"boarding", "flight", "flights", "trip", "travel", "itinerary", "hotel", "reservation",
          "booking", "ticket", "tickets", "eticket", "机票", "登机牌", "车票", "火车票", "酒店",
          "订单", "预订", "行程"}},
        {LKey("发票"), {"invoice", "receipt", "bill", "收据", "小票"}},
        {LKey("对账单"), {"statement", "bank", "account", "bill", "账单", "流水", "明细"}},
        {LKey("合同协议"), {"contract", "agreement", "合同", "协议"}},
        {LKey("付款"), {"payment", "paid", "transfer", "转账", "支付", "回单", "付款"}},
        {LKey("凭证"), {"receipt", "voucher", "收据", "回单"}},
        {LKey("截图"), {"screenshot", "screen", "截屏"}},
        {LKey("证件"), {"passport", "license", "licence", "身份证", "护照", "驾照"}},
        {LKey("工资条"),
         {"payslip", "payslips", "paystub", "salary", "wage", "wages", "pay", "工资", "工资单",
          "薪资"}},
        {"paper", {"paper", "article", "preprint", "论文", "文献"}},
    };
    return table;
}

// What another name says, read once for all the words compared with it.
struct Said
{
    QStringList pieces; // its Latin pieces, folded
    QString han;        // its ideographs
    QSet<QString> kind; // the words its kind labels stand for
    bool dated = false;
};

Said saidBy(const QString &name)
{
    Said said;
    for (const QString &piece : piecesOf(name)) {
        if (isHan(piece.front()))
            said.han += piece;
        else
            said.pieces << folded(piece);
    }
    const QString lower = folded(name);
    for (const KindWords &entry : kindWords()) {
        const QString label = ScenarioDetector::slug(L(entry.label));
        const QString key = QString::fromUtf8(entry.label);
        if (label.isEmpty() || !(lower.contains(folded(label)) || name.contains(key)))
            continue;
        said.kind.insert(key);
        for (const QString &word : entry.words)
            said.kind.insert(word);
    }
    said.dated = !NameReading::read(name).date.isEmpty();
    return said;
}

// The same word, a plural or another ending aside ("service" and "Services").
bool sameWord(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString &shorter = a.size() < b.size() ? a : b;
    const QString &longer = a.size() < b.size() ? b : a;
    return shorter.size() >= 4 && longer.size() - shorter.size() <= 3 && longer.startsWith(shorter);
}

// The initials of some pieces in a row spell the word: "NDA", "CV".
bool initialsSpell(const QStringList &pieces, const QString &word)
{
    if (word.size() < 2 || word.size() > 6)
        return false;
    for (qsizetype start = 0; start + word.size() <= pieces.size(); ++start) {
        bool spelled = true;
        for (qsizetype i = 0; spelled && i < word.size(); ++i)
            spelled = pieces[start + i].front() == word[i];
        if (spelled)
            return true;
    }
    return false;
}

bool isMonthName(const QString &lower)
{
    static const QSet<QString> months{"jan", "january", "feb", "february", "mar", "march", "apr",
                                      "april", "may", "jun", "june", "jul", "july", "aug", "august",
                                      "sep", "sept", "september", "oct", "october", "nov",
                                      "november", "dec", "december"};
    return months.contains(lower);
}

bool saysLatin(const Said &said, const QString &piece)
{
    const QString word = folded(piece);
    if (said.kind.contains(word) || (said.dated && isMonthName(word)))
        return true;
    for (const QString &other : said.pieces) {
        if (sameWord(word, other))
            return true;
    }
    return initialsSpell(said.pieces, word);
}

// What an ideograph run says that the other name does not: the run without every stretch
// of two or more ideographs the other name holds ("张三体检报告" against "健康体检报告"
// leaves "张三"), each stretch left apart from the others; one ideograph left over says
// nothing of its own.
QStringList unsaidHan(const Said &said, const QString &piece)
{
    QString rest = piece;
    for (qsizetype length = rest.size(); length >= 2; --length) {
        for (qsizetype at = 0; at + length <= rest.size();) {
            const QString stretch = rest.mid(at, length);
            if (said.han.contains(stretch) || said.kind.contains(stretch)) {
                rest.replace(at, length, QStringLiteral(" "));
            } else {
                ++at;
            }
        }
    }
    QStringList left;
    for (const QString &run : rest.split(u' ', Qt::SkipEmptyParts)) {
        if (run.size() >= 2 && !NameReading::isGenericWord(run))
            left << run;
    }
    return left;
}

// A word of a name that another name does not say: the word as the name writes it, and
// the pieces of it that are unsaid. An ideograph run is written as its unsaid rest, the
// stretches of it apart from each other ("年度_张三", never "年度张三").
struct Unsaid
{
    QString written;
    QStringList pieces;
    bool phrase = false; // a Latin word of several pieces ("how-to-write-an-invoice")
};

QList<Unsaid> unsaidIn(const NameReading::Reading &old, const Said &said)
{
    QList<Unsaid> unsaid;
    for (const QString &word : old.words) {
        Unsaid entry;
        int lettered = 0; // Latin pieces with a letter, meaningful or not
        QStringList han;
        for (const QString &piece : piecesOf(word)) {
            const bool letter =
                std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetter(); });
            if (letter && !isHan(piece.front()))
                ++lettered;
            if (!isMeaningful(piece))
                continue;
            if (isHan(piece.front())) {
                const QStringList rest = unsaidHan(said, piece);
                entry.pieces << rest;
                han << rest;
            } else if (!saysLatin(said, piece)) {
                entry.pieces << piece;
            }
        }
        if (entry.pieces.isEmpty())
            continue;
        entry.phrase = lettered > 1 || (lettered > 0 && !han.isEmpty());
        entry.written = lettered == 0 ? han.join(u'_') : word;
        unsaid << entry;
    }
    return unsaid;
}

// The entry of the kind whose label the part of a name is, or none.
const KindWords *entryOfLabel(const QString &part)
{
    if (!isKindLabel(part))
        return nullptr;
    for (const KindWords &entry : kindWords()) {
        if (ScenarioDetector::slug(L(entry.label)) == part)
            return &entry;
    }
    return nullptr;
}

// The kind's label stands for the word: its own key ("发票") or one of its words.
bool standsFor(const KindWords &entry, const QString &word)
{
    if (word == QString::fromUtf8(entry.label))
        return true;
    const QString lower = folded(word);
    return std::any_of(entry.words.begin(), entry.words.end(),
                       [&](const QString &other) { return sameWord(lower, other); });
}

// How the parts of a name say a kind word ("Ticket") of another name: by the word itself,
// or by its kind's label in another script, which is its translation in the interface
// language ("行程单"). A label of its kind in its own script ("Itinerary") says another
// word: `label` is where the first such stands, else -1.
struct KindSaid
{
    bool said = false;
    qsizetype label = -1;
};

KindSaid kindSaidBy(const QStringList &parts, const QString &word)
{
    const QString lower = folded(word);
    KindSaid result;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty())
            continue;
        const QStringList pieces = piecesOf(part);
        const bool same = isHan(word.front())
                              ? part.contains(word)
                              : std::any_of(pieces.begin(), pieces.end(), [&](const QString &piece) {
                                    return sameWord(lower, folded(piece));
                                });
        if (same)
            return {true, -1};
        const KindWords *entry = entryOfLabel(part);
        if (!entry || !standsFor(*entry, word))
            continue;
        if (isHan(part.front()) != isHan(word.front()))
            result.said = true;
        else if (result.label < 0)
            result.label = i;
    }
    return result;
}

// The base with the name's kind words it does not say, each in the place of a label of its
// kind that says another word ("China_Eastern_Ticket" for "China_Eastern_Itinerary"); the
// words no label stands for are added to `unplaced`.
QString withKindWordsPlaced(const QString &base, const QStringList &kinds, QStringList &unplaced)
{
    QStringList parts = base.split(u'_');
    bool placed = false;
    for (const QString &word : kinds) {
        const KindSaid said = kindSaidBy(parts, word);
        if (said.said)
            continue;
        if (said.label >= 0) {
            parts[said.label] = ScenarioDetector::slug(word);
            placed = true;
        } else if (!unplaced.contains(word, Qt::CaseInsensitive)) {
            unplaced << word;
        }
    }
    return placed ? parts.join(u'_') : base;
}

// One date is the other, or the month or year of it; a name without a date says none.
bool datesAgree(const QString &named, const QString &proposed)
{
    return proposed.isEmpty() ? named.isEmpty() : named.startsWith(proposed) || proposed.startsWith(named);
}

// The match with the file's name kept as it stands.
ScenarioMatch nameKept(ScenarioMatch m)
{
    m.renameReady = false;
    m.nameKept = true;
    return m;
}

} // namespace

bool isGenericBase(const QString &base)
{
    for (const QString &part : base.split(u'_', Qt::SkipEmptyParts)) {
        if (!isKindLabel(part) && !NameReading::isGenericWord(part))
            return false;
    }
    return true;
}

QStringList unsaidWords(const QString &fileName, const QString &otherName)
{
    const NameReading::Reading old = NameReading::read(fileName);
    QStringList words;
    for (const Unsaid &entry : unsaidIn(old, saidBy(otherName)))
        words << entry.pieces;
    const QStringList parts = otherName.split(u'_');
    for (const QString &kind : old.kinds) {
        if (!kindSaidBy(parts, kind).said && !words.contains(kind, Qt::CaseInsensitive))
            words << kind;
    }
    return words;
}

ScenarioMatch keepWhatTheNameSays(ScenarioMatch m, const QString &fileName)
{
    if (m.kind == ScenarioKind::unknown || !m.renameReady || m.base.isEmpty())
        return m;
    const NameReading::Reading old = NameReading::read(fileName);
    // A date a person wrote is not replaced by another one: the day, or the month a pay
    // slip or an invoice is for, is theirs.
    if (old.personDated() && !datesAgree(old.date, m.datePrefix))
        return nameKept(m);
    if (isGenericBase(m.base)) {
        if (!old.words.isEmpty()) {
            // The name has words the rules could not find: with its date already there,
            // nothing better can be built; else its words go before the kind.
            if (!old.date.isEmpty() || m.datePrefix.isEmpty())
                return nameKept(m);
            QStringList unplaced;
            const QString base = withKindWordsPlaced(m.base, old.kinds, unplaced);
            m.base = extended(ScenarioDetector::slug(old.kept.join(u'_')), QStringList{base} + unplaced);
            return m;
        }
        if (m.kind == ScenarioKind::screenshot)
            m.base = extended(m.base, {old.time});
    }
    QStringList identifiers;
    for (const QString &identifier : old.identifiers) {
        if (!NameReading::holdsIdentifier(m.base, identifier))
            identifiers << identifier;
    }
    for (const QString &period : old.periods) {
        if (!NameReading::holdsIdentifier(m.datePrefix + u'_' + m.base, period))
            identifiers << period;
    }
    // The name's own words for its kind stand in the base, in the place of the label of
    // their kind when that says another word.
    QStringList kinds;
    const QString base = withKindWordsPlaced(m.base, old.kinds, kinds);
    // Words the base does not say: a word or two go after it; more, or part of a phrase,
    // and the name says more than the rules can build.
    const QList<Unsaid> unsaid = unsaidIn(old, saidBy(m.datePrefix + u'_' + base));
    QStringList words;
    qsizetype pieces = identifiers.size() + kinds.size();
    bool phrase = false;
    for (const Unsaid &entry : unsaid) {
        words << entry.written;
        pieces += entry.pieces.size();
        phrase = phrase || entry.phrase;
    }
    if (!unsaid.isEmpty() && (phrase || pieces > 2))
        return nameKept(m);
    QStringList missing = words + kinds + identifiers;
    if (!old.app.isEmpty() && !NameReading::holdsIdentifier(m.base, old.app))
        missing << old.app;
    m.base = extended(base, missing);
    return m;
}

} // namespace NameKeeping
