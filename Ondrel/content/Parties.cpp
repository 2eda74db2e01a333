#include "ContentPatterns.h"
#include "DocumentStructure.h"
#include "Localization.h"
#include "NameClues.h"
#include "ScenarioDetector.h"
#include "TextLayout.h"
#include "TextUtil.h"

#include <algorithm>

namespace ScenarioDetector {

namespace {

using ContentPatterns::Id;
using NameClues::Role;

QString firstOf(const QStringList &list)
{
    return list.isEmpty() ? QString() : list.first();
}

// Text that is itself a label: it ends in a colon, is one of the common captions of an
// invoice's fields, or holds a Chinese field caption (开户银行, 纳税人识别号, 名称...).
bool isLabelText(const QString &text)
{
    const QString s = text.trimmed();
    if (s.endsWith(u':') || s.endsWith(QChar(0xFF1A)))
        return true;
    return Rx::matches(ContentPatterns::get(Id::orgLabelLatin), s)
           || Rx::matches(ContentPatterns::get(Id::orgLabelChinese), s);
}

// Two names for one party: equal ignoring case, or one holding the other ("Globex Corp"
// read inside "Globex Corporation").
bool sameParty(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.contains(b, Qt::CaseInsensitive) || b.contains(a, Qt::CaseInsensitive);
}

// The first usable name an anchor labels: after it on its line, in the next cell, or in
// its column of the next row.
QString labelledName(const QStringList &anchors, const QString &text, qsizetype *at = nullptr)
{
    for (const QString &anchor : anchors) {
        const auto pattern = Rx::compiled(QStringLiteral(R"(\b(?:)") + anchor + QStringLiteral(R"()\b)"),
                                          Rx::CaseInsensitive);
        Rx::Matcher match(*pattern, text);
        for (int occurrence = 0; occurrence < 3 && match.find(); ++occurrence) {
            for (const TextLayout::Span &span : TextLayout::valueSpans(text, match.start(), match.end())) {
                const QString name = cleanOrgName(text.mid(span.start, span.end - span.start));
                if (!name.isEmpty()) {
                    if (at)
                        *at = match.start();
                    return name;
                }
            }
        }
    }
    return QString();
}

// Where the letterhead ends: after the first five non-empty lines.
qsizetype letterheadEnd(const QString &text)
{
    qsizetype at = 0;
    for (int lines = 0; lines < 5 && at < text.size();) {
        const qsizetype end = text.indexOf(u'\n', at);
        if (QStringView(text).mid(at, (end < 0 ? text.size() : end) - at).trimmed().size() > 0)
            ++lines;
        if (end < 0)
            return text.size();
        at = end + 1;
    }
    return at;
}

// Whether the organisation found at `at` stands in the block of a buyer's label ("Bill
// To", "Ship To", "ATTN", "Customer"): on the label's line after it, or on the lines below
// it up to a blank line, in its column or to its right.
bool inBuyerBlock(const QString &text, qsizetype at)
{
    for (const QString &anchor : ContentPatterns::buyerAnchors()) {
        const auto pattern = Rx::compiled(QStringLiteral(R"(\b(?:)") + anchor + QStringLiteral(R"()\b)"),
                                          Rx::CaseInsensitive);
        Rx::Matcher match(*pattern, text);
        for (int occurrence = 0; occurrence < 4 && match.find(); ++occurrence) {
            const qsizetype label = match.start();
            // "Customer No.", "Client ID", "Kunde Nr.": a field of the buyer, not the buyer's block.
            static const Rx::Pattern field(QStringLiteral(R"(^[ \t]*(?:No\b|Nr\b|Number|Nummer|ID\b|#|Ref|Code|Service|Care|Support))"),
                                           Rx::CaseInsensitive);
            if (at < label || Rx::matches(field, text.mid(match.end(), 16)))
                continue;
            const qsizetype lineStart = text.lastIndexOf(u'\n', label) + 1;
            const qsizetype column = label - lineStart;
            qsizetype lineEnd = text.indexOf(u'\n', label);
            if (lineEnd < 0 || at <= lineEnd)
                return true;
            for (int below = 0; below < 4; ++below) {
                const qsizetype start = lineEnd + 1;
                lineEnd = text.indexOf(u'\n', start);
                const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
                if (QStringView(text).mid(start, end - start).trimmed().isEmpty())
                    break;
                if (at >= start && at <= end)
                    return at - start >= column - 2;
                if (lineEnd < 0)
                    break;
            }
        }
    }
    return false;
}

// Whether the addressee's honorific (御中, 様, 殿) follows the name that ends at `end`.
bool honorificAfter(const QString &text, qsizetype end)
{
    static const Rx::Pattern mark(QStringLiteral(R"(^[ \t\x{3000}]*(?:)")
                                      + NameClues::partyPatternOf(Role::honorific) + u')',
                                  Rx::NoOptions);
    return Rx::matches(mark, text.mid(end, 8));
}

// Whether the name at `at` is the value of a director's caption ("Geschäftsführer:",
// "Managing Director:"): the rest of its cell, the next cell, or the cell below it in its
// column when the caption ends its cell.
bool standsAsDirector(const QString &text, qsizetype at)
{
    static const Rx::Pattern caption(QStringLiteral(R"(\b(?:)") + NameClues::partyPatternOf(Role::director)
                                         + QStringLiteral(R"()\b[ \t]*(?:[:：]|(?=\r?\n|$)))"),
                                     Rx::CaseInsensitive);
    Rx::Matcher match(caption, text);
    for (int occurrence = 0; occurrence < 8 && match.find() && match.start() <= at; ++occurrence) {
        for (const TextLayout::Span &span : TextLayout::valueSpans(text, match.start(), match.end())) {
            // A caption beside it ("Geschäftsführer:   Bankverbindung:") holds no name.
            if (isLabelText(text.mid(span.start, span.end - span.start)))
                continue;
            if (at >= span.start && at < span.end)
                return true;
            break;
        }
    }
    return false;
}

// Whether each place the page prints a name passes `test` (given where the name starts
// and ends); false when the page does not print the name as written.
template <typename Test>
bool printedOnlyWhere(const QString &name, const QString &text, Test test)
{
    if (name.isEmpty())
        return false;
    qsizetype at = text.indexOf(name);
    if (at < 0)
        return false;
    for (; at >= 0; at = text.indexOf(name, at + name.size())) {
        if (!test(at, at + name.size()))
            return false;
    }
    return true;
}

// Whether the page prints a name only in a role other than the issuer's: before the
// addressee's honorific, or as a director.
bool printedOnlyInOtherRoles(const QString &name, const QString &text)
{
    return printedOnlyWhere(name, text, [&](qsizetype start, qsizetype end) {
        return honorificAfter(text, end) || standsAsDirector(text, start);
    });
}

// A name written in two languages ("中国银行 Bank of China") in one: the Chinese part, or
// the Latin part when the interface is English. Only a name that falls apart at a space
// into a Chinese name and a Latin name of two words or more is split.
QString inOneLanguage(const QString &name)
{
    // Longer text is no name; cleanOrgName() rejects it by its length.
    if (name.size() > 160)
        return name;
    const auto isHan = [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; };
    const auto isLatin = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    const auto script = [&](QStringView part) {
        const bool han = std::any_of(part.begin(), part.end(), isHan);
        const bool latin = std::any_of(part.begin(), part.end(), isLatin);
        return han == latin ? 0 : han ? 1 : 2; // 0 mixed or neither, 1 Chinese, 2 Latin
    };
    for (qsizetype space = name.indexOf(u' '); space > 0; space = name.indexOf(u' ', space + 1)) {
        const QString first = name.left(space).trimmed();
        const QString second = name.mid(space + 1).trimmed();
        const int a = script(first);
        const int b = script(second);
        if (a == 0 || b == 0 || a == b)
            continue;
        const QString &han = a == 1 ? first : second;
        const QString &latin = a == 1 ? second : first;
        if (!latin.contains(u' ') || std::count_if(han.begin(), han.end(), isHan) < 2)
            continue;
        return uiLanguage() == u"en" ? latin : han;
    }
    return name;
}

QStringList withoutLabels(const QStringList &names)
{
    QStringList kept;
    for (const QString &name : names) {
        if (!isLabelText(name))
            kept << name;
    }
    return kept;
}

} // namespace

QString cleanOrgName(const QString &candidate)
{
    QString s = candidate.trimmed();
    // A "From:" line names the sender before the address: the name is kept, the address
    // goes. So does a tax number and all that follows it.
    s = Rx::replaceAll(ContentPatterns::get(Id::orgEmail), s, QStringLiteral(" ")).trimmed();
    const qsizetype taxNumber = Rx::indexIn(ContentPatterns::get(Id::orgTaxNumber), s);
    if (taxNumber >= 0)
        s.truncate(taxNumber);
    // A line that is a label ("Date", "Ship To:", 购方开户银行) names nobody.
    if (isLabelText(s))
        return QString();
    // One leading label word ("Seller:", "Bill") goes; "Bill To:" keeps "To:".
    const Rx::Pattern &label = ContentPatterns::get(Id::orgLeadingLabel);
    if (const auto g = Rx::groups(label, s))
        s = s.mid((*g)[0].size());
    if (isLabelText(s))
        return QString();
    // A comma followed by a number starts a street address.
    const qsizetype address = Rx::indexIn(ContentPatterns::get(Id::orgAddressComma), s);
    if (address >= 0)
        s.truncate(address);
    s = trimChars(inOneLanguage(trimChars(s, u" \t,:;·|-—")), u" \t,:;·|-—");
    // A currency sign in a name is recognition's misreading of a letter ("K.L.¥."); a
    // street, a telephone or a tax number is no name.
    // A registration number in brackets after the name ("(540217-W)") goes.
    static const Rx::Pattern registration(QStringLiteral(R"(\s*[(（][^)）]*[0-9]{4}[^)）]*[)）]?)"), Rx::NoOptions);
    s = Rx::replaceAll(registration, s, QString()).trimmed();
    static const Rx::Pattern notAName(
        QStringLiteral(R"([¥￥$€£]|[0-9][^0-9]{0,2}[0-9][^0-9]{0,2}[0-9][^0-9]{0,2}[0-9][^0-9]{0,2}[0-9]|)"
                       R"(^(?:No\.?|Lot|Unit)\s*[0-9]|\b(?:Jalan|Jln|Lorong|Road|Street|Avenue|Boulevard)\b.*[0-9]|[0-9].*\b(?:Jalan|Jln|Lorong|Road|Rd|Street|St|Avenue|Ave)\b)"),
        Rx::CaseInsensitive);
    if (Rx::matches(notAName, s))
        return QString();
    const qsizetype length = TextUtil::graphemeCount(s);
    if (length < 2 || length > 48 || s.contains(u'@')
        || Rx::matches(ContentPatterns::get(Id::orgWebAddress), s)
        || Rx::matches(ContentPatterns::get(Id::orgDigitStart), s)
        || !Rx::matches(ContentPatterns::get(Id::orgTwoLetters), s)
        // A run of lower-case words is a sentence, not a name.
        || DocumentStructure::isProse(s))
        return QString();
    return s;
}

QString lineAfterAnchor(const QStringList &anchors, const QString &text)
{
    for (const QString &anchor : anchors) {
        const auto g = Rx::groups(ContentPatterns::lineAfterAnchor(anchor), text, Rx::CaseInsensitive);
        if (!g || g->size() < 2)
            continue;
        const QString name = cleanOrgName((*g)[1]);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

namespace {

// A match that joins two companies ("Acme Inc. and Foo LLC", "Alpha Ltd & Beta Ltd") in
// its names: a joiner after a legal form ends one name and starts the next. A joiner
// inside one name ("Harrow & Finch Consulting Ltd") stays.
QStringList companiesIn(const QString &match)
{
    static const Rx::Pattern joinerAfterForm(
        QStringLiteral(R"((?<=[A-Za-z.])[ \t]+(?:&|\+|and)[ \t]+(?=[A-Z]))"), Rx::NoOptions);
    static const Rx::Pattern endsInForm(QStringLiteral(R"(\b)") + ContentPatterns::legalForm()
                                            + QStringLiteral("$"),
                                        Rx::NoOptions);
    QStringList names;
    qsizetype from = 0;
    Rx::Matcher joiner(joinerAfterForm, match);
    while (joiner.find()) {
        const QString before = match.mid(from, joiner.start() - from);
        if (!Rx::matches(endsInForm, before))
            continue;
        names << before;
        from = joiner.end();
    }
    names << match.mid(from);
    return names;
}

} // namespace

QStringList enOrgs(const QString &text)
{
    QStringList names;
    for (const QString &match :
         ContentPatterns::capitalisedMatches(ContentPatterns::get(Id::enOrgs), text, 1,
                                             ContentPatterns::legalForm())) {
        for (const QString &candidate : companiesIn(match)) {
            const QString name = cleanOrgName(candidate);
            if (!name.isEmpty())
                names << name;
        }
    }
    return names;
}

Parties enParties(const QString &text)
{
    Parties parties;
    qsizetype buyerAt = -1;
    parties.buyer = labelledName(ContentPatterns::buyerAnchors(), text, &buyerAt);
    parties.seller = labelledName(ContentPatterns::sellerAnchors(), text);
    if (sameParty(parties.seller, parties.buyer))
        parties.seller.clear();
    if (!parties.seller.isEmpty())
        return parties;
    // Without a seller's label, the seller is the company of the letterhead: one that
    // stands before the buyer's block or among the first lines. A company named further
    // down (a bank, a payment service, a carrier) is not the seller by its place. A company
    // in a buyer's block (under "Bill To", "Ship To", "ATTN"), before the addressee's
    // honorific or on a director's line is never the seller.
    const qsizetype head = buyerAt >= 0 ? std::max(buyerAt, letterheadEnd(text)) : letterheadEnd(text);
    for (const QString &name : enOrgs(text)) {
        const qsizetype at = text.indexOf(name);
        if (sameParty(name, parties.buyer)
            || (at >= 0 && (inBuyerBlock(text, at) || standsAsDirector(text, at)
                            || honorificAfter(text, at + name.size()))))
            continue;
        if (at >= 0 && at < head)
            parties.seller = name;
        break;
    }
    return parties;
}

namespace {

// Buyer and seller by where and under which labels the page prints them.
Parties partiesOnThePage(const QString &text)
{
    // Names after the labels of their roles bind by the label, wherever they stand.
    const QString roleBuyer =
        withoutLabels(Rx::allGroups(ContentPatterns::get(Id::buyerByRole), text, 1)).value(0);
    const QString roleSeller =
        withoutLabels(Rx::allGroups(ContentPatterns::get(Id::sellerByRole), text, 1)).value(0);

    // A Chinese invoice prints the buyer's block before the seller's.
    const QStringList a = withoutLabels(ContentPatterns::namesBeforeTaxNumber(text, 1));
    QStringList list = a;
    if (a.size() < 2) {
        const QStringList b = withoutLabels(Rx::allGroups(ContentPatterns::get(Id::nameAfterLabel), text, 1));
        if (b.size() > a.size())
            list = b;
    }
    if (!roleBuyer.isEmpty() && !roleSeller.isEmpty() && !sameParty(roleBuyer, roleSeller))
        return Parties{roleBuyer, roleSeller};
    if (list.size() >= 2)
        return Parties{list[0], list[1]};

    const QStringList c = withoutLabels(ContentPatterns::namesWithOrgWord(text, 1));
    // The company heading the page: a line of its own among the first two, or the name
    // its own form's title begins with ("某某五金店销售单").
    const auto letterhead = [&](const QString &buyer) {
        const QString top = text.section(u'\n', 0, 1);
        const auto g = Rx::groups(ContentPatterns::get(Id::letterheadName), top);
        if (g && g->size() >= 2) {
            const QString name = (*g)[1];
            if (!isLabelText(name) && !sameParty(name, buyer))
                return name;
        }
        return QString();
    };
    if (!roleBuyer.isEmpty() || !roleSeller.isEmpty()) {
        QString seller = !roleSeller.isEmpty() ? roleSeller : letterhead(roleBuyer);
        if (seller.isEmpty() && isTrain(text))
            seller = L("中国铁路");
        return Parties{roleBuyer, seller};
    }
    if (c.size() >= 2) {
        // The order of the names says who is who only on an invoice with both blocks.
        static const Rx::Pattern blocks(QStringLiteral("(?:购买方|购方|买方)[\\s\\S]*(?:销售方|销方|卖方)"),
                                        Rx::NoOptions);
        if (Rx::matches(blocks, text))
            return Parties{c[0], c[1]};
        return Parties{QString(), letterhead(QString())};
    }

    if (list.isEmpty() && c.isEmpty()) {
        const Parties english = enParties(text);
        if (!english.buyer.isEmpty() || !english.seller.isEmpty())
            return english;
    }
    if (isTrain(text)) {
        const QString buyer = !list.isEmpty() ? list.first() : firstOf(c);
        return Parties{buyer, L("中国铁路")};
    }
    return Parties{QString(), !list.isEmpty() ? list.first() : firstOf(c)};
}

// Whether a text is Japanese and names a Japanese company: kana, and a legal form.
bool japaneseInvoice(const QString &text)
{
    static const Rx::Pattern kana(QStringLiteral(R"([\x{3040}-\x{30FF}])"), Rx::NoOptions);
    return Rx::matches(kana, text) && Rx::matches(ContentPatterns::get(Id::japaneseCompany), text);
}

// Buyer and seller of a Japanese invoice: the company before the addressee's honorific
// ("株式会社ミナト企画 御中") is the buyer; the first other company, wherever it stands (the
// issuer often prints its name and seal at the bottom), the seller.
Parties japaneseParties(const QString &text)
{
    static const Rx::Pattern honorificEnd(QStringLiteral("(?:") + NameClues::partyPatternOf(Role::honorific)
                                              + QStringLiteral(")$"),
                                          Rx::NoOptions);
    QStringList addressees;
    QStringList others;
    Rx::Matcher match(ContentPatterns::get(Id::japaneseCompany), text);
    for (int found = 0; found < 16 && match.find(); ++found) {
        QString name = match.group(0).value_or(QString());
        // The name's characters take in an honorific glued to it.
        const qsizetype mark = Rx::indexIn(honorificEnd, name);
        if (mark > 0)
            name.truncate(mark);
        name = cleanOrgName(name);
        if (name.isEmpty() || standsAsDirector(text, match.start()))
            continue;
        (mark > 0 || honorificAfter(text, match.end()) ? addressees : others) << name;
    }
    Parties parties;
    parties.buyer = addressees.value(0);
    for (const QString &name : std::as_const(others)) {
        const bool addressed = std::any_of(addressees.begin(), addressees.end(),
                                           [&](const QString &a) { return sameParty(a, name); });
        if (!addressed) {
            parties.seller = name;
            break;
        }
    }
    return parties;
}

// The one company the page names besides `buyer`; none when it names none or several.
QString soleOtherCompany(const QString &text, const QString &buyer)
{
    QStringList companies;
    for (const QString &name : ContentPatterns::namesBeforeTaxNumber(text, 1) + ContentPatterns::namesWithOrgWord(text, 1)
                                   + enOrgs(text)) {
        if (isLabelText(name) || isPrivatePerson(name) || sameParty(name, buyer))
            continue;
        if (std::none_of(companies.begin(), companies.end(), [&](const QString &c) { return sameParty(c, name); }))
            companies << name;
    }
    return companies.size() == 1 ? companies.first() : QString();
}

// The parties as their roles on the page allow. A private person is a buyer, never the
// seller: where the seller found by its place is one, the parties trade places, or the
// person is the buyer and the seller the one company the page names besides. A name the
// page prints only before the addressee's honorific or as a director is no seller, and a
// director no buyer.
Parties inTheirRoles(Parties parties, const QString &text)
{
    if (isPrivatePerson(parties.seller)) {
        if (!parties.buyer.isEmpty() && !isPrivatePerson(parties.buyer)) {
            std::swap(parties.buyer, parties.seller);
        } else {
            parties.buyer = parties.seller;
            parties.seller = soleOtherCompany(text, parties.buyer);
        }
    } else if (printedOnlyInOtherRoles(parties.seller, text)) {
        parties.seller.clear();
    }
    if (printedOnlyWhere(parties.buyer, text, [&](qsizetype start, qsizetype) { return standsAsDirector(text, start); }))
        parties.buyer.clear();
    return parties;
}

} // namespace

Parties invoiceParties(const QString &text)
{
    if (japaneseInvoice(text))
        return japaneseParties(text);
    return inTheirRoles(partiesOnThePage(text), text);
}

bool isPrivatePerson(const QString &name)
{
    static const Rx::Pattern person(QStringLiteral("^(?:") + NameClues::partyPatternOf(Role::person) + u')',
                                    Rx::CaseInsensitive);
    return !name.isEmpty() && Rx::matches(person, name.trimmed());
}

bool namesAnAddressee(const QString &line)
{
    static const Rx::Pattern honorificEnd(QStringLiteral(R"([ \t\x{3000}]*(?:)") + NameClues::partyPatternOf(Role::honorific)
                                              + QStringLiteral(R"()[ \t\x{3000}]*$)"),
                                          Rx::NoOptions);
    const QString trimmed = line.trimmed();
    const qsizetype mark = Rx::indexIn(honorificEnd, trimmed);
    if (mark <= 0)
        return false;
    // The honorifics end other words too (仕様, 宮殿): they count after a blank or a company.
    const QString name = trimmed.left(mark);
    return trimmed[mark].isSpace() || trimmed[mark] == QChar(0x3000)
           || Rx::matches(ContentPatterns::get(Id::japaneseCompany), name)
           || !ContentPatterns::namesWithOrgWord(name, 1).isEmpty() || !enOrgs(name).isEmpty();
}

bool ruledOutAsIssuer(const QString &name, const QString &text)
{
    return isPrivatePerson(name) || printedOnlyInOtherRoles(name, text)
           || printedOnlyWhere(name, text, [&](qsizetype start, qsizetype) { return inBuyerBlock(text, start); });
}

QString trimOrgSuffix(const QString &name)
{
    static const QStringList suffixes{QStringLiteral("股份有限公司"), QStringLiteral("有限责任公司"),
                                      QStringLiteral("有限公司"), QStringLiteral("（公司）"),
                                      QStringLiteral("(公司)")};
    for (const QString &suffix : suffixes) {
        if (name.endsWith(suffix)) {
            const QString rest = name.left(name.size() - suffix.size());
            return TextUtil::graphemeCount(rest) > 1 ? rest : name;
        }
    }
    return name;
}

QString enInstitution(const QString &text, const QString &tail)
{
    const auto accepted = [](const QString &candidate) -> QString {
        const QString name = cleanOrgName(candidate);
        const qsizetype length = TextUtil::graphemeCount(name);
        if (length < 4 || length > 40
            || Rx::matches(ContentPatterns::get(Id::institutionSentenceStart), name)
            || Rx::matches(ContentPatterns::get(Id::institutionAddress), name))
            return QString();
        return name;
    };

    // Letterhead first: a line of its own among the first three.
    qsizetype headEnd = -1;
    for (int line = 0; line < 3; ++line) {
        headEnd = text.indexOf(u'\n', headEnd + 1);
        if (headEnd < 0)
            break;
    }
    const QString head = headEnd < 0 ? text : text.left(headEnd);
    const auto onLine = Rx::groups(ContentPatterns::institutionOnLine(tail), head,
                                   Rx::AnchorsMatchLines);
    if (onLine && onLine->size() >= 2) {
        const QString name = accepted((*onLine)[1]);
        if (!name.isEmpty())
            return name;
    }
    const auto anywhere = Rx::compiled(ContentPatterns::institutionAnywhere(tail));
    for (const QString &candidate : ContentPatterns::capitalisedMatches(*anywhere, text, 1, tail)) {
        const QString name = accepted(candidate);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

QString chineseBankName(const QString &text)
{
    // Words a sentence puts before a name ("通过", "在", "的"): the name starts after them.
    static constexpr QStringView breaks = u"的在于从向到至往给经由与和及或是为自请您我贵该各其过";
    // What kinds of bank and the labels of bank fields end in: no bank's name. (商业 ends
    // the names of rural commercial banks, so it counts only alone.)
    static const QStringList generic{"网上", "手机", "开户", "付款", "收款", "交易", "发卡", "个人",
                                     "企业", "电子", "直销", "合作", "代理", "指定", "其他", "中央",
                                     "村镇", "外资", "存款", "结算", "清算", "托管", "收单", "汇款",
                                     "转出", "转入", "对方"};
    static const QString bank = QStringLiteral("银行");
    constexpr qsizetype longest = 12;
    const auto isHan = [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5; };
    for (qsizetype at = text.indexOf(bank); at >= 0; at = text.indexOf(bank, at + bank.size())) {
        // The ideographs before 银行, back to the start of their run, a sentence's word or an
        // earlier 银行.
        qsizetype start = at;
        while (start > 0 && at - start < longest && isHan(text[start - 1])
               && !breaks.contains(text[start - 1]) && !QStringView(text).left(start).endsWith(bank))
            --start;
        const QString name = text.mid(start, at - start);
        const bool tooLong = at - start >= longest && isHan(text[start - 1]);
        const qsizetype after = at + bank.size();
        const bool label = after < text.size() && (text[after] == u':' || text[after] == u'：');
        const bool kind = name == u"商业"
                          || std::any_of(generic.begin(), generic.end(),
                                         [&](const QString &word) { return name.endsWith(word); });
        if (name.size() >= 2 && !tooLong && !label && !kind)
            return name + bank;
    }
    return QString();
}

bool isTrain(const QString &text)
{
    return text.contains(QStringLiteral("铁路电子客票")) || text.contains(QStringLiteral("中国铁路"))
           || text.contains(QStringLiteral("电子客票号"));
}

QString screenshotTopicInstruction(const QString &language)
{
    const QString middle = language == u"en"
                               ? QStringLiteral("用不超过 6 个英文单词的短语（尽量直接使用文字里出现的词）")
                               : QStringLiteral("用不超过12字的中文短语");
    return QStringLiteral("下面是一张截图里 OCR 出的文字。只根据这些文字，") + middle
           + QStringLiteral("概括它在记录什么。必须基于文字本身，绝不编造文字里没有的人名/产品/主题；"
                            "读不出明确主题就返回空字符串");
}

} // namespace ScenarioDetector
