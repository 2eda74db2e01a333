#include "ScenarioDetection.h"

#include "ContentPatterns.h"
#include "DateClues.h"
#include "DocumentStructure.h"
#include "Extractor.h"
#include "ImprintLines.h"
#include "KindClues.h"
#include "Keywords.h"
#include "Localization.h"
#include "NameKeeping.h"
#include "Namer.h"
#include "NamingCore.h"
#include "PdfReader.h"
#include "TextUtil.h"
#include "UnsureWords.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace ScenarioDetector {

namespace {

using ContentPatterns::Id;
using ContentPatterns::Words;
using Conf = ScenarioMatch::Conf;
using DocumentStructure::Genre;
using DocumentStructure::headingText;

// ---------------------------------------------------------------------------------------
// Keyword lists, matched as words of their own (Keywords).

const QStringList &installerExtensions()
{
    // The Linux packages beside the macOS and Windows ones.
    static const QStringList list{"dmg", "pkg", "exe", "msi", "iso", "deb", "rpm",
                                  "appimage", "flatpak", "flatpakref", "snap"};
    return list;
}

// Sources whose text is the document's own content.
const QStringList &contentSources()
{
    static const QStringList list{ContentSource::pdfText, ContentSource::text, ContentSource::office,
                                  ContentSource::pdfOcr, ContentSource::imageOcr};
    return list;
}

const QStringList &idTitlesChinese()
{
    static const QStringList list{"身份证", "公民身份号码", "护照", "Passport", "驾驶证", "驾照",
                                  "港澳通行证", "居住证"};
    return list;
}

const QStringList &idFields()
{
    static const QStringList list{"签发机关", "有效期限", "公民身份号码", "出生", "性别", "民族",
                                  "Nationality", "Date of Birth", "Date of Expiry"};
    return list;
}

// Words that confirm a payment only weakly: "Paid" is found inside "unpaid" and "prepaid",
// and bookings and contracts say 已支付 of a deposit.
const QStringList &paymentWordsWeak()
{
    static const QStringList list{"Paid", "已支付"};
    return list;
}

const QStringList &paymentWordsStrong()
{
    // 电子回单 is the receipt a bank issues for a transfer.
    static const QStringList list{"支付成功", "付款成功", "转账成功", "交易成功", "收款成功",
                                  "Payment Successful", "支付凭证", "转账凭证", "电子回单"};
    return list;
}

// Words a contract, a paper or a booking may also mention in passing; 收据 is the Chinese
// receipt.
const QStringList &invoiceWordsWeak()
{
    static const QStringList list{"发票", "增值税", "Invoice", "收据"};
    return list;
}

// Labels that only invoices (and the itinerary that serves as a flight's invoice) print.
const QStringList &invoiceWordsStrong()
{
    static const QStringList list{"价税合计", "纳税人识别号", "购买方", "销售方", "开票日期",
                                  "发票号码", "发票代码", "电子客票", "行程单", "Tax Invoice"};
    return list;
}

const QStringList &statementWords()
{
    static const QStringList list{"对账单", "账户对账单", "信用卡账单", "月结单", "Statement",
                                  "Account Statement", "Bank Statement", "Card Statement",
                                  "Monthly Statement", "eStatement", "e-Statement"};
    return list;
}

// Statement words that name the document, unlike the bare word "Statement".
const QStringList &statementNames()
{
    static const QStringList list{"对账单", "账户对账单", "信用卡账单", "月结单", "Account Statement",
                                  "eStatement", "e-Statement"};
    return list;
}

// Titles of Chinese statements, with those banks print on transaction histories and
// electronic card bills.
const QStringList &statementTitlesChinese()
{
    static const QStringList list{"对账单", "信用卡账单", "月结单", "交易流水", "账户明细", "电子账单",
                                  "历史明细", "明细清单", "账户流水", "银行流水", "流水明细", "收支明细"};
    return list;
}

const QStringList &statementMarkersChinese()
{
    static const QStringList list{"账单周期", "账单日", "还款日", "本期应还", "上期账单", "本期账单",
                                  "期初余额", "期末余额", "交易明细", "最低还款", "余额"};
    return list;
}

const QStringList &statementFileWords()
{
    static const QStringList list{"对账单", "账单", "statement"};
    return list;
}

const QStringList &contractWords()
{
    static const QStringList list{"合同", "协议", "备忘录", "Agreement", "Contract", "MOU"};
    return list;
}

const QStringList &contractTitleWords()
{
    static const QStringList list{"合同", "协议", "备忘录", "Agreement", "Contract"};
    return list;
}

const QStringList &partyWords()
{
    static const QStringList list{"甲方", "乙方", "丙方", "各方", "签署", "签订", "盖章", "Party",
                                  "Parties", "本协议", "本合同"};
    return list;
}

// The parties of leases and service contracts, named by their roles.
const QStringList &partyRoles()
{
    static const QStringList list{"出租方", "承租方", "委托方", "受托方", "Landlord", "Tenant",
                                  "Lessor", "Lessee"};
    return list;
}

const QStringList &contractSelfReferences()
{
    static const QStringList list{"本协议", "本合同"};
    return list;
}

const QStringList &travelChinese()
{
    static const QStringList list{"行程单", "电子客票", "航班", "登机牌", "Boarding", "Itinerary",
                                  "车次", "检票口", "酒店确认", "预订确认", "酒店名称", "房型",
                                  "入住", "离店", "Check-in",
                                  "Reservation", "商务座", "一等座", "二等座", "硬座", "硬卧",
                                  "软卧"};
    return list;
}

// Titles and fields of a payslip.
const QStringList &payslipTitlesChinese()
{
    static const QStringList list{"工资条", "工资单", "薪资单", "薪酬单", "工资明细", "薪资明细", "薪资条"};
    return list;
}

const QStringList &payslipFieldsChinese()
{
    static const QStringList list{"实发", "应发", "基本工资", "岗位工资", "绩效", "扣款", "个人所得税",
                                  "代扣", "社保", "公积金"};
    return list;
}

const QStringList &abstractWords()
{
    static const QStringList list{"Abstract", "摘要"};
    return list;
}

const QStringList &referenceWords()
{
    static const QStringList list{"References", "参考文献", "Bibliography"};
    return list;
}

// What follows a paper's abstract on its first page; the reference list lies beyond the
// excerpt that naming reads.
const QStringList &paperFrontWords()
{
    static const QStringList list{"关键词", "关键字", "引言"};
    return list;
}

// Words of air travel: an air itinerary also prints 电子客票号, which marks a railway ticket.
const QStringList &airWords()
{
    static const QStringList list{"航空", "航班", "民航", "承运人", "Flight", "Airline"};
    return list;
}

// Names of laws and rules, which a contract cites in 《…》 as well.
const QStringList &lawSuffixes()
{
    static const QStringList list{"法", "法典", "条例", "规定", "办法", "细则", "解释"};
    return list;
}

// ---------------------------------------------------------------------------------------
// Lookup tables: the first key the text contains gives the display text.

struct Lookup
{
    const char *key;
    const char *display;
    bool localised; // the display text is a localisation key
};

// The front of a Chinese identity card prints 公民身份号码 but not 身份证; English titles
// name the same documents.
constexpr Lookup idNames[] = {
    {"身份证", LKey("身份证"), true},           {"公民身份号码", LKey("身份证"), true},
    {"护照", LKey("护照"), true},               {"Passport", LKey("护照"), true},
    {"驾驶证", LKey("驾照"), true},             {"驾照", LKey("驾照"), true},
    {"Driver License", LKey("驾照"), true},     {"Driver's License", LKey("驾照"), true},
    {"Drivers License", LKey("驾照"), true},    {"Driving Licence", LKey("驾照"), true},
    {"Driving License", LKey("驾照"), true},    {"港澳通行证", LKey("通行证"), true},
    {"居住证", LKey("居住证"), true},           {"Residence Permit", LKey("居住证"), true},
    {"Identity Card", LKey("身份证"), true},
};

constexpr Lookup paymentChannels[] = {
    {"微信支付", LKey("微信支付"), true}, {"微信", LKey("微信支付"), true},
    {"支付宝", LKey("支付宝"), true},     {"Alipay", LKey("支付宝"), true},
    {"云闪付", LKey("云闪付"), true},     {"PayPal", "PayPal", false},
    {"Stripe", "Stripe", false},          {"Apple Pay", "Apple Pay", false},
    {"Venmo", "Venmo", false},            {"Zelle", "Zelle", false},
    {"银行", LKey("银行"), true},
};

const QStringList &chineseBanks()
{
    static const QStringList list{"招商银行", "工商银行", "建设银行", "中国银行", "农业银行",
                                  "交通银行", "中信银行", "浦发",     "民生银行", "平安银行",
                                  "兴业银行", "广发",     "邮储"};
    return list;
}

// Carriers, rail operators and agents: the table's keys in order, each with the name
// used in file names.
const QList<std::pair<QString, QString>> &carriers()
{
    static const QList<std::pair<QString, QString>> table = [] {
        QList<std::pair<QString, QString>> rows;
        QFile file(QStringLiteral(":/content/carriers.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return rows;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(u'#'))
                continue;
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 2 && !fields[0].trimmed().isEmpty())
                rows << std::pair{fields[0].trimmed(), fields[1].trimmed()};
        }
        return rows;
    }();
    return table;
}

QString carrierIn(const QString &text)
{
    for (const auto &[key, display] : carriers()) {
        if (Keywords::contains(key, text))
            return display;
    }
    return QString();
}

template<size_t N> QString lookup(const Lookup (&table)[N], const QString &text)
{
    for (const Lookup &entry : table) {
        if (Keywords::contains(QString::fromUtf8(entry.key), text))
            return entry.localised ? L(entry.display) : QString::fromUtf8(entry.display);
    }
    return QString();
}

QString firstContained(const QStringList &list, const QString &text)
{
    return Keywords::first(list, text);
}

// ---------------------------------------------------------------------------------------
// What one detection works from.

struct Context
{
    explicit Context(const Describe &engine) : describe(engine) {}

    const Describe &describe;
    QString model;
    QString name;     // the file name
    QString keyName;  // the file name as keyword text
    QString ext;      // lower-case extension
    QString source;
    QString original; // the text as extracted
    QString text;     // readingText(original): what fields are read from
    QString pages;    // readingText() of the pages read beyond the excerpt: where a total is looked for
    QString keys;     // keywordText(original): what keyword lists are matched against
    QString page;     // the reading text without a PDF's information lines: what titles are read from
    QString info;     // the PDF's information lines (title, subject, keywords), as read
    QString heading;     // the page's own heading line, as read (kindHeading)
    QString headingKeys; // the heading as keyword text: what the heading clues are matched on
    QString fileDate;
    int quality = 3;
    bool readable = false;
    QString path;
    // Recognised text: the lines that hold unsure words, marked (Extraction::unsure), and
    // `text` with those words blanked out, what the page says surely.
    QStringList unsure;
    QString sure;
};

bool matches(Id id, const QString &text)
{
    return Rx::matches(ContentPatterns::get(id), text);
}

bool hasWord(Words list, const QString &text)
{
    return Rx::matches(ContentPatterns::wordPattern(list), text);
}

// How many entries of a whole-word list occur in the text.
int countWords(Words list, const QString &text)
{
    int count = 0;
    for (const QString &word : ContentPatterns::words(list)) {
        if (Rx::matches(Rx::wordPattern({word}), text, Rx::CaseInsensitive))
            ++count;
    }
    return count;
}

// How many different words of a pattern occur in the text.
int countDistinct(Id id, const QString &text)
{
    QSet<QString> found;
    Rx::Matcher match(ContentPatterns::get(id), text);
    for (int tries = 0; tries < 64 && match.find(); ++tries)
        found.insert(match.group(0).value_or(QString()).simplified().toLower());
    return int(found.size());
}

int countContained(const QStringList &list, const QString &text)
{
    return Keywords::count(list, text);
}

QString group(Id id, const QString &text, int index)
{
    const auto g = Rx::groups(ContentPatterns::get(id), text);
    return g && g->size() > index ? g->at(index) : QString();
}

QString monthOf(const QString &date)
{
    return date.size() >= 7 ? date.left(7) : date;
}

// A comma inside a name part stands only before a company's legal form ("Acme, Inc.");
// elsewhere it joins words that are not one name ("Mré, LOH KAH WENG").
bool hasStrayComma(const QString &part)
{
    static const Rx::Pattern stray(
        QStringLiteral(
            R"((?<=\p{L}),(?![_ ]*(?:Inc|LLC|Ltd|Limited|Co|Corp|Corporation|GmbH|PLC|LLP|AG|SA|NV|BV|Pty)\b))"),
        Rx::CaseInsensitive);
    return Rx::matches(stray, part);
}

// Whether a name can carry the part, made file-name-safe.
bool carriable(const QString &safe)
{
    return !safe.isEmpty() && isNameable(safe) && !hasStrayComma(safe);
}

// Name parts made file-name-safe and joined with "_"; empty parts, and parts that do not
// read as a name, are left out.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString safe = slug(part);
        if (carriable(safe))
            kept << safe;
    }
    return kept.join(u'_');
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

bool containsHan(const QString &text)
{
    return matches(Id::cjkIdeograph, text);
}

// The page's own heading: the first of its opening lines that names what a document is
// ("QUOTATION" below a letterhead, "Credit Note CN-0042", "报价单", "INVOICE"). A field
// ("Quote Ref: Q-123") or a sentence ("as per our quote") is no heading.
QString kindHeading(const QString &page)
{
    const QStringList lines = nonEmptyLines(page);
    for (qsizetype i = 0; i < std::min<qsizetype>(8, lines.size()); ++i) {
        const QString line = headingText(lines[i]);
        if (TextUtil::graphemeCount(line) > 60 || matches(Id::labelLine, line)
            || DocumentStructure::isSentence(line))
            continue;
        if (KindClues::isKindHeading(keywordText(DocumentStructure::withoutTrailingNote(line))))
            return line;
    }
    return QString();
}

bool containsLetter(const QString &text)
{
    for (QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Model answers.

// A model's answer as a value: its first line, without a label such as "标题：", without
// quotes or brackets around it and without closing punctuation.
QString tidyAnswer(const QString &reply)
{
    QString value;
    for (const QString &line : reply.split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            value = line.trimmed();
            break;
        }
    }
    if (const auto g = Rx::groups(ContentPatterns::get(Id::answerLabel), value))
        value = value.mid(g->at(0).size()).trimmed();
    static const QList<std::pair<QChar, QChar>> pairs{
        {u'"', u'"'},   {u'\'', u'\''}, {u'“', u'”'}, {u'‘', u'’'}, {u'「', u'」'},
        {u'『', u'』'}, {u'《', u'》'}, {u'【', u'】'}, {u'`', u'`'}};
    bool changed = true;
    while (changed && value.size() >= 2) {
        changed = false;
        for (const auto &[open, close] : pairs) {
            if (value.startsWith(open) && value.endsWith(close) && value.size() >= 2) {
                value = value.mid(1, value.size() - 2).trimmed();
                changed = true;
                break;
            }
        }
    }
    while (!value.isEmpty() && QStringView(u"。，,；;：:！!").contains(value.back()))
        value.chop(1);
    return value.trimmed();
}

struct Answer
{
    QString value;        // the answer when the text bears it out, else empty
    bool given = false;   // the model gave a non-empty answer
    bool grounded = true; // its grounding verdict; true when none was given
};

Answer ask(const Context &c, const QString &instruction)
{
    std::optional<QString> reply;
    if (c.describe) {
        try {
            reply = c.describe(instruction, c.text, c.model);
        } catch (...) {
            // An engine that fails gives no answer.
            reply.reset();
        }
    }
    const QString value = tidyAnswer(reply.value_or(QString()));
    if (value.isEmpty())
        return {};
    const bool ok = grounded(value, c.original) || grounded(value, c.text);
    return {ok ? value : QString(), true, ok};
}

// ---------------------------------------------------------------------------------------
// Signals read once from a readable text.

struct Signals
{
    // identity documents
    bool idDoc = false;
    bool hasNumber = false;
    // invoices and payments
    bool invoiceSignal = false;
    bool invoiceChinese = false;
    bool invoiceStrong = false;
    bool payment = false;
    bool paymentStrong = false;
    bool tillReceipt = false;  // subtotal, total and money: a shop's receipt
    bool receiptTotal = false; // a picture's text with a till's total line and its money
    bool money = false;        // a currency amount or a figure with two decimals
    bool shortText = false;    // under 80 characters: a notice or a snippet, not prose
    // statements
    bool statement = false;
    bool statementStrong = false;
    // contracts
    bool contract = false;
    bool contractStrong = false;
    // travel and papers
    int travelHits = 0;
    QString arxivId;
    QString doi;
    bool paperStructure = false;
    bool paperStrong = false; // a paper's own structure: front matter with an author block
    // what the page says it is: a policy, a notice, notes, a guide or a template, a letter
    Genre genre = Genre::none;
    // the invoice's labels stand only in running text: a text about invoices, not one
    bool invoiceMentioned = false;
    // a payslip: its title and its fields, or its pay figures alone
    bool payslip = false;
    // the invoice's own labels that text recognition kept, however its figures came out
    int invoiceLabels = 0;

    bool travel() const { return travelHits > 0; }
    bool paper() const { return !arxivId.isEmpty() || !doi.isEmpty() || paperStructure; }
};

QString contractTitleFromLines(const QString &text);

// True when every line that carries an invoice's labels ("Invoice Number", "Bill To",
// 纳税人识别号) is a sentence: the text explains those labels instead of filling them in.
bool invoiceLabelsInProseOnly(const QString &page)
{
    int labelled = 0;
    for (const QString &line : nonEmptyLines(page)) {
        const QString keys = keywordText(line);
        if (!hasWord(Words::invoice, keys) && !Keywords::any(invoiceWordsStrong(), keys))
            continue;
        if (!DocumentStructure::isSentence(line))
            return false;
        ++labelled;
    }
    return labelled > 0;
}

// A kind the page's clues refute is not taken, however many of its words the page prints:
// a till receipt's loyalty block is no statement, a reminder no payment, a thesis that
// quotes an invoice no invoice.
void withKindClues(Signals &s, const Context &c)
{
    using KindClues::Verdict;
    const auto refuted = [&c](ScenarioKind kind) {
        return KindClues::verdict(kind, c.keys, c.headingKeys) == Verdict::refuted;
    };
    if (refuted(ScenarioKind::bankStatement)) {
        s.statement = false;
        s.statementStrong = false;
    }
    if (refuted(ScenarioKind::payment)) {
        s.payment = false;
        s.paymentStrong = false;
    }
    if (refuted(ScenarioKind::invoice)) {
        s.invoiceSignal = false;
        s.invoiceChinese = false;
        s.invoiceStrong = false;
        s.tillReceipt = false;
        s.receiptTotal = false;
        s.invoiceLabels = 0;
    }
}

// A line a till or a receipt prints its total on: the total's label first, its money after
// ("实付金额 ¥120.00", "TOTAL  £2.55", "合计：¥36.00").
bool hasTotalLine(const QString &text)
{
    for (const QString &line : nonEmptyLines(text)) {
        if (TextUtil::graphemeCount(line) > 40 || !matches(Id::moneyFigure, line))
            continue;
        for (const Id label : {Id::totalLabelDue, Id::totalLabelPlain, Id::totalLabelChinese}) {
            if (Rx::indexIn(ContentPatterns::get(label), line) == 0)
                return true;
        }
    }
    return false;
}

// The travel words a letter prints as a trip's fields, on lines of their own ("Check-in:
// 12 May", "Confirmation Number: HV-22918"), not in its sentences.
int tripFields(const Context &c)
{
    QStringList fields;
    for (const QString &line : nonEmptyLines(c.page)) {
        if (!DocumentStructure::isSentence(line))
            fields << line;
    }
    const QString keys = keywordText(fields.join(u'\n'));
    return countWords(Words::travel, keys) + countContained(travelChinese(), keys);
}

Signals readSignals(const Context &c)
{
    const QString &k = c.keys;
    Signals s;

    const bool idTitle = hasWord(Words::idTitle, k) || Keywords::any(idTitlesChinese(), k);
    s.hasNumber = matches(Id::idNumberCitizen, c.text) || matches(Id::idNumberPassport, k)
                  || matches(Id::idNumberSocial, c.text);
    s.idDoc = idTitle && (Keywords::any(idFields(), k) || s.hasNumber || hasWord(Words::idField, k));

    const bool invoiceEnglish = hasWord(Words::invoice, k);
    const bool receipt = hasWord(Words::receipt, k);
    const bool paymentEnglish = hasWord(Words::payment, k);
    const bool paymentWords = Keywords::any(paymentWordsStrong(), k) || Keywords::any(paymentWordsWeak(), k);
    if (invoiceEnglish)
        s.invoiceSignal = true;
    else if (receipt && !paymentEnglish)
        s.invoiceSignal = !paymentWords;
    s.invoiceChinese = Keywords::any(invoiceWordsWeak(), k) || Keywords::any(invoiceWordsStrong(), k);
    s.invoiceStrong = hasWord(Words::invoiceStrong, k) || Keywords::any(invoiceWordsStrong(), k);
    s.invoiceLabels = countWords(Words::invoiceStrong, k) + countContained(invoiceWordsStrong(), k);
    s.payment = paymentWords || paymentEnglish;
    s.paymentStrong = Keywords::any(paymentWordsStrong(), k) || hasWord(Words::paymentStrong, k);

    s.money = matches(Id::moneyFigure, c.text) || !amount(c.keys).isEmpty();
    // A till receipt: a total among money figures, with a subtotal, or with three of what a
    // till prints (cash and change lines, the cashier, the sales tax, its own title): many
    // have no title a rule could read.
    const int tillMarks = s.money ? countDistinct(Id::tillMarks, k) + int(matches(Id::tillTender, c.text))
                                        + int(matches(Id::tillChange, c.text))
                                  : 0;
    s.tillReceipt = s.money && matches(Id::tillTotal, k) && (matches(Id::tillSubtotal, k) || tillMarks >= 3);
    s.shortText = TextUtil::graphemeCount(c.original.trimmed()) < 80;

    // The bare word "statement" is common in prose ("a statement last week"); alone it
    // needs a bank or a balance beside it.
    const int statementPhrases = countWords(Words::statement, k);
    const bool chineseBank = !firstContained(chineseBanks(), k).isEmpty();
    const auto bankOrBalance = [&] {
        return chineseBank || Keywords::contains(QStringLiteral("余额"), k)
               || matches(Id::balanceWord, k)
               || !enInstitution(c.text, ContentPatterns::bankTail()).isEmpty();
    };
    s.statement = statementPhrases > 0 || Keywords::any(statementNames(), k)
                  || (Keywords::any(statementWords(), k) && bankOrBalance());
    s.statementStrong = statementPhrases >= 2
                        || (Keywords::any(statementTitlesChinese(), k)
                            && (statementPhrases > 0 || Keywords::any(statementMarkersChinese(), k)
                                || chineseBank));

    // A contract names itself and shows its parties or clauses; one word of each, as in
    // minutes that "签署补充协议", is a mention, not a contract. Two signals of parties or
    // clauses, or one beneath a contract's title, make one.
    const bool contractWord = Keywords::any(contractWords(), k) || hasWord(Words::contractTitle, k);
    const int contractBody = countContained(partyWords(), k) + countContained(partyRoles(), k)
                             + countWords(Words::contractBody, k);
    // A contract's title counts only above a contract's structure: parties named by their
    // roles, numbered clauses, or the phrases that bind them. One word in a title ("Smart
    // Contract Auditing") makes no contract.
    const bool titled = !contractTitleFromLines(c.page).isEmpty();
    const bool binding = hasWord(Words::contractBinding, k) || Keywords::any(contractSelfReferences(), k)
                         || (k.contains(QStringLiteral("甲方")) && k.contains(QStringLiteral("乙方")));
    const bool structure = binding || Keywords::any(partyRoles(), k)
                           || Keywords::any({"甲方", "乙方", "Party A", "Party B"}, k)
                           || matches(Id::contractClauses, k);
    s.contract = contractWord && (contractBody >= 2 || (contractBody == 1 && titled && structure));
    s.contractStrong = s.contract && (binding || (titled && structure));

    s.travelHits = countWords(Words::travel, k) + countContained(travelChinese(), k);
    s.arxivId = group(Id::arxivId, c.text, 1);
    s.doi = group(Id::doi, c.text, 0);
    s.paperStructure = Keywords::any(abstractWords(), k)
                       && (Keywords::any(referenceWords(), k) || hasWord(Words::paperKeywords, k)
                           || Keywords::any(paperFrontWords(), k) || matches(Id::introductionHeading, k));
    // An abstract heading its paragraph is a paper's own front matter unless the text is
    // about a trip.
    s.paperStrong = !s.arxivId.isEmpty()
                    || (s.paperStructure
                        && (matches(Id::paperAffiliation, c.text)
                            || (matches(Id::abstractHeading, c.text) && !s.travel())));

    const int payslipFields =
        countWords(Words::payslipField, k) + countContained(payslipFieldsChinese(), k);
    const bool payslipTitle =
        hasWord(Words::payslipTitle, k) || Keywords::any(payslipTitlesChinese(), k);
    s.payslip = (payslipTitle && payslipFields >= 2) || payslipFields >= 4;

    // A picture of a receipt whose till printed no subtotal: its total line, unless the text
    // is a payment's (which decides as one) or a statement's.
    s.receiptTotal = c.source == ContentSource::imageOcr && !s.payment && !s.statement && hasTotalLine(c.text);

    withKindClues(s, c);

    s.genre = DocumentStructure::genre(c.page, DocumentStructure::title(c.page));
    // A letter names a check-out, a booking or a departure in passing (a tenancy that ends,
    // a deposit returned); it is travel only when it prints a trip's own fields.
    if (s.genre == Genre::letter && tripFields(c) < 2)
        s.travelHits = 0;
    // Instructions without a title that says so: a help article printed from a browser.
    // An agreement's binding phrases make it one, however it addresses its reader.
    if (s.genre == Genre::none && !binding && DocumentStructure::readsAsInstructions(c.page))
        s.genre = Genre::guide;
    s.invoiceMentioned = invoiceLabelsInProseOnly(c.page);
    return s;
}

// ---------------------------------------------------------------------------------------
// Assembly per kind.

// Rules every match keeps: no rename offer without a name, and a folder that stays below
// the current one.
ScenarioMatch finish(ScenarioMatch m)
{
    if (m.base.isEmpty())
        m.renameReady = false;
    if (m.folderHint) {
        const QString safe = safeFolder(*m.folderHint);
        m.folderHint = safe.isEmpty() ? std::nullopt : std::optional<QString>(safe);
    }
    return m;
}

bool filingRule(Conf conf, int signalStrength)
{
    return conf == Conf::high || (conf == Conf::medium && signalStrength >= 2);
}

Conf textConfidence(const Context &c)
{
    return c.quality < 3 ? Conf::medium : Conf::low;
}

QString dateOr(const DateHit &hit, const Context &c)
{
    // Only a date with two readings asks when a photo or a scan was taken: no date it shows
    // lies after that day.
    const QString date = readDate(hit, hit.readings.isEmpty() ? QDate() : captureDay(c.path));
    return date.isEmpty() ? c.fileDate : date;
}

ScenarioMatch installer()
{
    ScenarioMatch m;
    m.kind = ScenarioKind::installer;
    m.conf = Conf::high;
    m.recognized = L("这是个安装包/安装器——装完通常就不用留了");
    m.folderHint = L("_安装包");
    m.bucketKeywords = {"安装", "installer", "待清理"};
    m.renameReady = false;
    m.filingReady = true;
    m.note = L("永不删除，只移到 _安装包 集中，方便你装完自己清");
    m.signalStrength = 1;
    return m;
}

ScenarioMatch onlinePlaceholder()
{
    ScenarioMatch m;
    m.kind = ScenarioKind::unknown;
    m.conf = Conf::low;
    m.recognized = L("☁︎ 在线文件（未下载正文）");
    m.note = L("为省流量默认不下载云端文件；要按内容起名/归类，右键选「下载并读内容起名」");
    return m;
}

ScenarioMatch emptyUnknown()
{
    return ScenarioMatch{};
}

ScenarioMatch idDocument(const Context &c, bool hasNumber)
{
    QString document = lookup(idNames, c.keys);
    if (document.isEmpty())
        document = L("证件");
    ScenarioMatch m;
    m.kind = ScenarioKind::idDoc;
    m.base = slug(L("%@_本人", document));
    m.datePrefix = c.fileDate;
    m.folderHint = L("证件");
    m.bucketKeywords = {"证件", "身份", "重要"};
    m.sensitive = true;
    m.renameReady = true;
    m.filingReady = false;
    m.signalStrength = hasNumber ? 2 : 1;
    m.conf = finalConfidence(c.quality, m.signalStrength, true);
    m.recognized = L("这看起来是%@——内容只在本地识别，没有上传", document);
    m.note = L("命名不含证件号；建议放进受保护文件夹（手动）");
    return m;
}

// Who a payment went to: the merchant or payee the confirmation names, without the
// account number printed beside the name. A line that gives only the account ("Recipient
// account: 6222…") names nobody.
QString payee(const Context &c)
{
    for (QString candidate : Rx::allGroups(ContentPatterns::get(Id::paymentPayee), c.text, 1)) {
        candidate = candidate.trimmed();
        if (Rx::indexIn(ContentPatterns::get(Id::labelledPrivateNumber), candidate) == 0)
            continue;
        const qsizetype account = Rx::indexIn(ContentPatterns::get(Id::accountNumber), candidate);
        if (account >= 0)
            candidate.truncate(account);
        const QString name = cleanOrgName(candidate);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

// What a scan or a photo says enters a name only where it was read surely: a figure that
// stands in what the page says surely (or that its arithmetic gives), a date one of its
// surely read dates can be, a party none of whose words was a guess. The rest is left out.
QString sureFigure(const QString &figure, const Context &c)
{
    if (figure.isEmpty() || c.unsure.isEmpty())
        return figure;
    if (!figureStands(figure, c.sure))
        return QString();
    // A currency sign read from a smudge: the sign the page names surely, or none.
    static const QString signs = QStringLiteral("$€£¥");
    if (signs.contains(figure.front())) {
        const QString currency = inferCurrency(c.sure);
        if (currency != figure.front())
            return currency + figure.mid(1);
    }
    return figure;
}

DateHit sureDate(DateHit hit, const Context &c)
{
    if (c.unsure.isEmpty())
        return hit;
    const QSet<QString> sure = datesReadIn(c.sure);
    if (!hit.date.isEmpty() && !sure.contains(hit.date))
        hit = DateHit{};
    hit.readings.removeIf([&](const QString &reading) { return !sure.contains(reading); });
    return hit;
}

// The parts of a name that are figures ("MYR31.45", "$8.20", "159") the page confirms
// surely: read unsure where the name took them, they stay.
QStringList confirmedFigures(const QString &base, const Context &c)
{
    static const Rx::Pattern figure(QStringLiteral(R"(^(?:[A-Z]{3}|[$€£¥])?[0-9][0-9.]*$)"), Rx::NoOptions);
    QStringList confirmed;
    if (c.unsure.isEmpty())
        return confirmed;
    for (const QString &part : base.split(u'_', Qt::SkipEmptyParts)) {
        if (Rx::matches(figure, part) && figureStands(part, c.sure))
            confirmed << part;
    }
    return confirmed;
}

// The party with its brackets closed as the page closes them: a name found up to its
// organisation word ("川味小馆(万达店" of "川味小馆(万达店)") takes the page's closing
// bracket; a bracket the page leaves open goes with what follows it.
QString closedBrackets(const QString &party, const QString &page)
{
    const qsizetype open = std::max(party.lastIndexOf(u'('), party.lastIndexOf(u'（'));
    if (open < 0 || party.indexOf(party[open] == u'(' ? u')' : u'）', open) >= 0)
        return party;
    const QChar close = party[open] == u'(' ? u')' : u'）';
    if (page.contains(party + close))
        return party + close;
    return TextUtil::trimmedOf(party.left(open), u" ");
}

// The party as the page states it surely, or none: a party with a word read unsure, or one
// a name could not carry (recognition's noise), is named nowhere, its reason included.
QString sureParty(const QString &found, const Context &c)
{
    if (found.isEmpty())
        return found;
    const QString party = closedBrackets(found, c.text);
    const QString safe = slug(party);
    if (!carriable(safe))
        return QString();
    if (c.unsure.isEmpty())
        return party;
    return UnsureWords::withoutUnsure(safe, c.unsure) == safe ? party : QString();
}

ScenarioMatch payment(const Context &c)
{
    const QString amount = sureFigure(ScenarioDetector::amount(c.text, c.pages), c);
    QString channel = lookup(paymentChannels, c.keys);
    // A bank by its own name, as the document gives it ("中国银行"), not the word 银行.
    if (channel.isEmpty() || channel == L("银行")) {
        QString bank = chineseBankName(c.keys);
        if (bank.isEmpty())
            bank = firstContained(chineseBanks(), c.keys);
        if (bank.isEmpty())
            bank = enInstitution(c.text, ContentPatterns::bankTail());
        if (!bank.isEmpty())
            channel = bank;
    }
    QString paidTo = payee(c);
    if (!channel.isEmpty() && (paidTo.contains(channel) || channel.contains(paidTo)))
        paidTo.clear();
    const DateHit hit = sureDate(contentDateHit(
        c.text, {"支付时间", "交易时间", "时间", "日期", "Payment Date", "Date", "Paid on"}), c);
    ScenarioMatch m;
    m.kind = ScenarioKind::payment;
    m.signalStrength = (amount.isEmpty() ? 1 : 2) + (channel.isEmpty() ? 0 : 1);
    m.conf = finalConfidence(c.quality, m.signalStrength, true);
    m.base = joined({channel, paidTo, L("付款"), amount, L("凭证")});
    m.datePrefix = dateOr(hit, c);
    m.folderHint = L("财务/凭证/%@", monthOf(m.datePrefix));
    m.bucketKeywords = {"凭证", "付款", "财务"};
    m.renameReady = true;
    m.filingReady = filingRule(m.conf, m.signalStrength);
    m.recognized = channel.isEmpty() ? L("这看起来是付款/转账凭证")
                                     : L("这看起来是%@的付款/转账凭证", channel);
    if (!amount.isEmpty())
        m.recognized += L("，%@", amount);
    return m;
}

QString invoiceSentence(const QString &seller, const QString &buyer, const QString &item)
{
    if (seller.isEmpty())
        return item.isEmpty() ? L("这看起来是报销发票") : L("这看起来是%@发票", item);
    if (buyer.isEmpty())
        return item.isEmpty() ? L("这看起来是%@ 的报销发票", seller)
                              : L("这看起来是%@ 的%@发票", seller, item);
    return item.isEmpty() ? L("这看起来是%@ 开给 %@ 的报销发票", seller, buyer)
                          : L("这看起来是%@ 开给 %@ 的%@发票", seller, buyer, item);
}

// The shop heading a till receipt: its first line, when that is a name and not a label.
QString tillShop(const Context &c)
{
    const QStringList lines = nonEmptyLines(c.page);
    if (lines.isEmpty())
        return QString();
    const QString &first = lines.first();
    if (std::any_of(first.begin(), first.end(), [](QChar ch) { return ch.isDigit(); })
        || hasWord(Words::receipt, first) || hasWord(Words::invoice, first)
        || Keywords::any(invoiceWordsWeak(), keywordText(first)))
        return QString();
    return cleanOrgName(first);
}

// An invoice's date: the day it was issued. A railway ticket is dated by the day of travel
// it gives, and by its issue day only when it gives none.
DateHit invoiceDate(const QString &text, bool railway)
{
    if (railway) {
        const DateHit travelDay = travelDateHit(text);
        if (!travelDay.date.isEmpty() || !travelDay.readings.isEmpty())
            return travelDay;
    }
    static const QStringList labels =
        DateClues::issueDateLabels() + QStringList{"开票", "日期", "Date", "Issued"};
    return contentDateHit(text, labels);
}

ScenarioMatch invoice(const Context &c, const Signals &s)
{
    const QString total = sureFigure(c.quality == int(Extractor::ExtractionQuality::ocr)
                                         ? recognisedTotal(c.text, c.pages, c.sure)
                                         : invoiceTotal(c.text, c.pages),
                                     c);
    Parties parties = invoiceParties(c.text);
    // An air itinerary prints 电子客票号 too; it is no railway ticket, and its seller is the
    // airline, not the railway.
    const bool railway = isTrain(c.keys) && !Keywords::any(airWords(), c.keys);
    const DateHit hit = sureDate(invoiceDate(c.text, railway), c);
    if (!railway && isTrain(c.text) && parties.seller == L("中国铁路"))
        parties.seller = carrierIn(c.keys);
    QString item = group(Id::invoiceItem, c.text, 1);
    if (item.isEmpty() && railway)
        item = L("火车票");

    // A shop's till names its customer (a person, a member), never a company it bills; a
    // private person buying is named as no company either.
    const bool till = s.tillReceipt || s.receiptTotal;
    QString buyer = (till && !s.invoiceStrong) || isPrivatePerson(parties.buyer) ? QString()
                                                                                 : trimOrgSuffix(parties.buyer);
    if (const auto region = Rx::groups(ContentPatterns::get(Id::buyerRegion), buyer);
        region && region->size() >= 2) {
        const QString rest = buyer.mid(region->at(1).size());
        if (TextUtil::graphemeCount(rest) > 1)
            buyer = rest;
    }

    buyer = sureParty(buyer, c);
    const int datePoint = !hit.date.isEmpty() && !hit.ambiguous ? 1 : 0;
    QString seller = sureParty(parties.seller, c);
    if (seller.isEmpty() && till)
        seller = sureParty(tillShop(c), c);
    ScenarioMatch m;
    m.kind = ScenarioKind::invoice;
    if (!seller.isEmpty()) {
        m.signalStrength = (total.isEmpty() ? 2 : 3) + datePoint;
        m.groundedSlot = true;
    } else {
        const Answer answer = ask(c, Instruction::invoiceSeller());
        // An answer the page prints only as its addressee or a director is no seller; a
        // director's line is read where the imprint was not blanked.
        const bool otherRole = ruledOutAsIssuer(answer.value, c.text)
                               || ruledOutAsIssuer(answer.value, readingText(c.original));
        seller = otherRole ? QString() : answer.value;
        m.signalStrength = (total.isEmpty() ? 1 : 2) + datePoint;
        m.groundedSlot = answer.grounded && !otherRole;
    }
    m.conf = finalConfidence(c.quality, m.signalStrength, m.groundedSlot);
    m.base = joined({seller, item.isEmpty() ? L("发票") : item, buyer, total});
    if (m.base.isEmpty())
        m.base = slug(L("发票"));
    m.datePrefix = dateOr(hit, c);
    m.folderHint = L("财务/%@", monthOf(m.datePrefix));
    m.bucketKeywords = {"财务", "报销", "发票", "invoice"};
    m.renameReady = true;
    m.filingReady = filingRule(m.conf, m.signalStrength);
    m.recognized = invoiceSentence(seller, buyer, item);
    if (!total.isEmpty())
        m.recognized += L("，%@", total);
    if (!hit.date.isEmpty())
        m.recognized += L("，开票日 %@", shortDate(hit.date));
    return m;
}

ScenarioMatch bankStatement(const Context &c, bool encrypted)
{
    // The bank's full name as the document (or the file's name) gives it, else a short one.
    QString bank = chineseBankName(c.readable ? c.keys : c.keyName);
    if (bank.isEmpty())
        bank = firstContained(chineseBanks(), c.readable ? c.keys : c.keyName);
    if (bank.isEmpty() && c.readable)
        bank = enInstitution(c.text, ContentPatterns::bankTail());
    const QString month =
        c.readable ? contentMonth(c.text, {"账单周期", "账单月份", "周期", "Statement Period",
                                           "Billing Period", "Statement Date", "Closing Date"})
                   : QString();
    ScenarioMatch m;
    m.kind = ScenarioKind::bankStatement;
    m.signalStrength = (bank.isEmpty() ? 1 : 2) + (month.isEmpty() ? 0 : 1);
    m.conf = finalConfidence(c.quality, m.signalStrength, true);
    m.base = joined({bank.isEmpty() ? L("银行") : bank, L("对账单")});
    m.datePrefix = month.isEmpty() ? monthOf(c.fileDate) : month;
    m.folderHint = L("财务/对账单");
    m.bucketKeywords = {"对账单", "账单", "银行", "财务"};
    m.renameReady = true;
    m.filingReady = filingRule(m.conf, m.signalStrength);
    m.recognized = bank.isEmpty() ? L("这看起来是对账单") : L("这看起来是%@的对账单", bank);
    if (encrypted)
        m.recognized += L("（加密 PDF，只读了文件名）");
    return m;
}

bool containsDigit(const QString &text)
{
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

// The contract's title when its first line is one: short enough (30 characters with
// Chinese, else 60), naming a contract, and not a Chinese sentence. Numbering lines
// printed above the title ("合同编号：HT-2024-001", "Contract No.: 17") are passed over.
QString contractTitleFromLines(const QString &text)
{
    const QStringList lines = nonEmptyLines(text);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, lines.size()); ++i) {
        const QString line = headingText(lines[i]);
        if (matches(Id::labelLine, line) && containsDigit(line))
            continue;
        const qsizetype limit = containsHan(line) ? 30 : 60;
        if (TextUtil::graphemeCount(line) > limit)
            return QString();
        if (line.endsWith(u'。'))
            return QString();
        const QString keys = keywordText(line);
        if ((Keywords::any(contractTitleWords(), keys) || hasWord(Words::contractTitleLine, keys))
            && !slug(line).isEmpty())
            return line;
        return QString();
    }
    return QString();
}

// The first 《…》 title that is not the name of a law.
QString contractTitleInBrackets(const QString &text)
{
    for (const QString &title :
         Rx::allGroups(ContentPatterns::get(Id::contractTitleBrackets), text, 1)) {
        bool law = false;
        for (const QString &suffix : lawSuffixes())
            law = law || title.trimmed().endsWith(suffix);
        if (!law && !slug(title).isEmpty())
            return title.trimmed();
    }
    return QString();
}

ScenarioMatch contract(const Context &c)
{
    QString title = contractTitleFromLines(c.page);
    if (title.isEmpty())
        title = contractTitleInBrackets(c.page);
    if (title.isEmpty())
        title = contractTitleFromLines(c.info);
    ScenarioMatch m;
    m.kind = ScenarioKind::contract;
    if (!title.isEmpty()) {
        m.signalStrength = 3;
        m.groundedSlot = true;
    } else {
        const Answer answer = ask(c, Instruction::contractTitle());
        title = answer.value;
        m.signalStrength = 2;
        m.groundedSlot = answer.given && answer.grounded;
    }
    const DateHit hit = contractDateHit(c.text);
    m.conf = finalConfidence(c.quality, m.signalStrength, m.groundedSlot);
    m.base = slug(title);
    if (m.base.isEmpty() || !isNameable(m.base))
        m.base = slug(L("合同协议"));
    m.datePrefix = dateOr(hit, c);
    m.folderHint = L("合同协议");
    m.bucketKeywords = {"合同", "协议", "法务", "contract"};
    m.renameReady = true;
    m.filingReady = false;
    m.recognized = L("这看起来是%@", title.isEmpty() ? L("合同/协议") : title);
    return m;
}

// A place of a route as it goes into a name: without the words a sentence puts around it
// ("次上海虹桥" from "G2次上海虹桥至…", "北京南站的车票").
QString routePlace(QString place, bool first)
{
    static const QStringView leads = u"次从由自乘坐往";
    if (first) {
        while (place.size() > 2 && leads.contains(place.front()))
            place.remove(0, 1);
    } else {
        const qsizetype cut = place.indexOf(u'的');
        if (cut >= 2)
            place.truncate(cut);
    }
    return place.trimmed();
}

QString route(const QString &text)
{
    if (const auto routes = ContentPatterns::cjkRoutes(text, 1); !routes.isEmpty()) {
        const QStringList &g = routes.first();
        if (g.size() >= 3 && !g.at(1).isEmpty() && !g.at(2).isEmpty())
            return routePlace(g.at(1), true) + u'-' + routePlace(g.at(2), false);
    }
    if (const auto g = Rx::groups(ContentPatterns::get(Id::routeAirport), text);
        g && g->size() >= 3 && !g->at(1).isEmpty() && !g->at(2).isEmpty())
        return g->at(1) + u'-' + g->at(2);
    // Places with their airport codes: the codes, which are shorter and exact.
    if (const auto routes = ContentPatterns::routesWithArrow(text, 1);
        !routes.isEmpty() && routes.first().size() >= 5) {
        const QStringList &g = routes.first();
        if (!g.at(2).isEmpty() && !g.at(4).isEmpty())
            return g.at(2) + u'-' + g.at(4);
        return g.at(1).trimmed() + u'-' + g.at(3).trimmed();
    }
    if (const auto g = Rx::groups(ContentPatterns::get(Id::routeLatinFromTo), text); g && g->size() >= 3)
        return g->at(1).trimmed() + u'-' + g->at(2).trimmed();
    return QString();
}

// The hotel a booking is for: after its label, or alone on one of the first lines.
QString hotelName(const Context &c)
{
    if (const auto g = Rx::groups(ContentPatterns::get(Id::hotelLabelled), c.text); g && g->size() >= 2) {
        const QString name = cleanOrgName(g->at(1));
        if (!name.isEmpty())
            return name;
    }
    const QString head = nonEmptyLines(c.page).mid(0, 5).join(u'\n');
    if (const auto g = Rx::groups(ContentPatterns::get(Id::hotelLine), head); g && g->size() >= 2)
        return cleanOrgName(g->at(1));
    return QString();
}

ScenarioMatch travel(const Context &c)
{
    const QString hotel = hotelName(c);
    QString carrier = hotel;
    if (carrier.isEmpty())
        carrier = carrierIn(c.keys);
    if (carrier.isEmpty())
        carrier = enInstitution(c.text, ContentPatterns::travelTail());
    const QString way = route(c.text);
    // A hotel's bill is dated by its invoice date, a ticket by the day of travel.
    static const QStringList hotelLabels =
        DateClues::issueDateLabels() + DateClues::travelDateLabels() + DateClues::stayDateLabels();
    const DateHit hit = hotel.isEmpty() ? travelDateHit(c.text) : contentDateHit(c.text, hotelLabels);
    ScenarioMatch m;
    m.kind = ScenarioKind::travel;
    m.signalStrength = (carrier.isEmpty() ? 1 : 2) + (way.isEmpty() ? 0 : 1);
    m.conf = finalConfidence(c.quality, m.signalStrength, true);
    // Without a carrier the kind names the trip once: "行程单", never "行程_行程单".
    m.base = joined({carrier, L("行程单"), way});
    m.datePrefix = dateOr(hit, c);
    m.folderHint = L("出行");
    m.bucketKeywords = {"行程", "出行", "差旅", "travel"};
    m.renameReady = true;
    m.filingReady = false;
    m.recognized = L("这看起来是行程单");
    if (!carrier.isEmpty())
        m.recognized += L("（%@）", carrier);
    if (!way.isEmpty())
        m.recognized += L("，%@", way);
    return m;
}

// The first author's surname (a Chinese author's whole name) from the line below the
// title.
QString firstAuthor(const QString &line)
{
    static const Rx::Pattern separators(QStringLiteral(R"([,，、;；]|\band\b|[ \t]{2,})"), Rx::NoOptions);
    QString first = line;
    const qsizetype cut = Rx::indexIn(separators, line);
    if (cut > 0)
        first = line.left(cut).trimmed();
    if (const auto g = Rx::groups(ContentPatterns::get(Id::authorNameLatin), first); g && g->size() >= 2)
        return g->at(1);
    // Chinese authors are set apart by single spaces.
    const QString chinese = first.section(u' ', 0, 0);
    if (const auto g = Rx::groups(ContentPatterns::get(Id::authorNameChinese), chinese); g && g->size() >= 2)
        return g->at(1);
    return QString();
}

// "Author Title" of a paper from its first page. A PDF's layout tells its title (the
// largest text near the top) and the author line under it; in plain text the title is the
// first line that is not a journal's or a preprint's header, the authors the line below
// it, and without an author line nothing is taken.
QString paperAuthorTitle(const Context &c)
{
    if (c.ext == u"pdf" && c.source == ContentSource::pdfText) {
        const PdfReader::Heading heading = PdfReader::firstPageHeading(c.path);
        if (!heading.title.isEmpty()) {
            const QString author = firstAuthor(heading.byline);
            return author.isEmpty() ? heading.title : author + u' ' + heading.title;
        }
    }
    const QStringList lines = nonEmptyLines(c.page);
    for (qsizetype i = 0; i + 1 < std::min<qsizetype>(5, lines.size()); ++i) {
        const QString title = headingText(lines[i]);
        if (matches(Id::paperHeaderLine, title) || matches(Id::abstractHeading, title)
            || TextUtil::graphemeCount(title) < 4 || !containsLetter(title) || title.endsWith(u'.'))
            continue;
        const QString author = firstAuthor(lines[i + 1]);
        return author.isEmpty() ? QString() : author + u' ' + title;
    }
    return QString();
}

ScenarioMatch paper(const Context &c, const Signals &s)
{
    const Answer answer = ask(c, Instruction::paperAuthorTitle());
    // Without a model's answer, the first author's name and the title as the first page
    // prints them.
    const QString named = !answer.value.isEmpty() ? answer.value : paperAuthorTitle(c);
    const QString author = isNameable(slug(named)) ? slug(named) : QString();
    ScenarioMatch m;
    m.kind = ScenarioKind::paper;
    m.base = author.isEmpty() ? QStringLiteral("paper") : author + QStringLiteral("_paper");
    if (!s.arxivId.isEmpty())
        m.base += QStringLiteral("_arXiv-") + s.arxivId;
    const DateHit hit = paperDateHit(c.text);
    m.datePrefix = dateOr(hit, c);
    m.signalStrength = !s.arxivId.isEmpty() || !s.doi.isEmpty() ? 2 : s.paperStructure ? 1 : 0;
    m.groundedSlot = answer.grounded || !named.isEmpty();
    m.conf = finalConfidence(c.quality, m.signalStrength, m.groundedSlot);
    m.folderHint = L("资料/论文");
    m.bucketKeywords = {"论文", "文献", "paper", "阅读", "资料"};
    m.renameReady = m.conf != Conf::low || m.signalStrength > 0;
    m.filingReady = false;
    m.recognized = L("这看起来是学术论文");
    if (!author.isEmpty())
        m.recognized += L("：%@", named);
    if (!s.arxivId.isEmpty())
        m.recognized += L("（arXiv %@）", s.arxivId);
    return m;
}

ScenarioMatch screenshot(const Context &c)
{
    // No text, nothing a topic could be found in: the model is not asked.
    const Answer answer = c.original.trimmed().isEmpty() ? Answer{}
                                                          : ask(c, Instruction::screenshotTopic());
    const QString topic = slug(answer.value);
    ScenarioMatch m;
    m.kind = ScenarioKind::screenshot;
    m.base = topic.isEmpty() ? L("截图") : L("截图_%@", topic);
    m.datePrefix = c.fileDate;
    m.folderHint = L("截图/%@", monthOf(c.fileDate));
    m.bucketKeywords = {"截图", "截屏", "screenshot"};
    m.renameReady = true;
    m.filingReady = false;
    m.signalStrength = 1;
    m.conf = textConfidence(c);
    m.groundedSlot = true;
    m.recognized = topic.isEmpty() ? L("这是张截图（没读出明确主题，先把时间戳名换成可读名）")
                                   : L("截到一段：%@", answer.value);
    return m;
}

// Whether the page's own heading names a document that is no invoice and no payment: a
// quote, an estimate, a pro-forma, a credit note, an order, a delivery note.
bool headedAsNoInvoice(const Context &c)
{
    return KindClues::headingRefutes(ScenarioKind::invoice, c.headingKeys);
}

// The title line of a document: a heading that says what it is ("QUOTATION" below a
// letterhead), else the page's own title; a PDF's information title only when the page has
// none, since it is often a template's or an older draft's.
QString pageTitle(const Context &c)
{
    if (headedAsNoInvoice(c))
        return c.heading;
    const QString title = DocumentStructure::title(c.page);
    return !title.isEmpty() ? title : DocumentStructure::title(c.info);
}

// The employer a payslip names: after its label, else a company of the text.
QString payslipEmployer(const Context &c)
{
    static const QStringList labels{"Employer", "Company", "发放单位", "用人单位", "单位名称",
                                    "公司名称", "单位"};
    const QString labelled = lineAfterAnchor(labels, c.text);
    if (!labelled.isEmpty())
        return labelled;
    if (const QStringList companies = enOrgs(c.text); !companies.isEmpty())
        return companies.first();
    const QStringList chinese = ContentPatterns::namesWithOrgWord(c.text, 1);
    return chinese.isEmpty() ? QString() : chinese.first();
}

// A payslip's date: the month it pays for ("Pay Period: March 2024", "2024年3月工资条"),
// else the day it was paid; "" when it gives neither.
QString payslipDate(const Context &c)
{
    if (const QString month = payPeriodMonth(c.text); !month.isEmpty())
        return month;
    const DateHit paid = contentDateHit(c.text, DateClues::payDateLabels());
    if (!paid.date.isEmpty() && !paid.ambiguous)
        return paid.date;
    return contentMonth(c.text, {});
}

// A payslip is named as one: by its title when that says so ("市场部工资条明细"), else by its
// employer; with the day it was paid or the month it pays for. Never by the employee's or
// the account's number printed above it.
ScenarioMatch payslip(const Context &c)
{
    const QString employer = payslipEmployer(c);
    const QString date = payslipDate(c);
    const QString title = pageTitle(c);
    const QString titleKeys = keywordText(title);
    const bool titled = (hasWord(Words::payslipTitle, titleKeys)
                         || Keywords::any(payslipTitlesChinese(), titleKeys))
                        && isNameable(slug(title));
    ScenarioMatch m;
    m.kind = ScenarioKind::document;
    m.base = titled ? slug(title) : joined({employer, L("工资条")});
    m.datePrefix = date.isEmpty() ? c.fileDate : date;
    m.conf = textConfidence(c);
    m.signalStrength = 1;
    m.groundedSlot = true;
    m.renameReady = true;
    m.filingReady = false;
    m.recognized =
        employer.isEmpty() ? L("这看起来是工资条") : L("这看起来是%@的工资条", employer);
    return m;
}

ScenarioMatch document(const Context &c)
{
    static const QStringList anchors{"日期", "Date", "发布", "报告日期"};
    ScenarioMatch m;
    m.kind = ScenarioKind::document;
    m.filingReady = false;
    const QString title = pageTitle(c);
    if (!title.isEmpty() && isNameable(slug(title))) {
        m.base = slug(title);
        m.conf = textConfidence(c);
        m.signalStrength = 1;
        m.renameReady = true;
        m.groundedSlot = true;
        m.datePrefix = dateOr(contentDateHit(c.text, anchors), c);
        m.recognized = L("这看起来是：%@", title);
        return m;
    }
    const Answer answer = ask(c, Instruction::documentSummary());
    const bool generic = isGenericName(c.name);
    m.signalStrength = generic ? 1 : 0;
    m.groundedSlot = answer.given && answer.grounded;
    m.conf = finalConfidence(c.quality, m.signalStrength, m.groundedSlot);
    const QString summary = slug(answer.value);
    if (!summary.isEmpty()) {
        m.base = summary;
        m.datePrefix = dateOr(contentDateHit(c.text, anchors), c);
        m.recognized = L("这看起来是：%@", answer.value);
    } else {
        m.datePrefix = c.fileDate;
        m.recognized = L("文档（无法确定标题）");
    }
    m.renameReady = m.conf != Conf::low || generic;
    return m;
}

// ---------------------------------------------------------------------------------------
// Numbers a name never carries.

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar ch : text) {
        if (ch >= u'0' && ch <= u'9')
            digits += ch;
    }
    return digits;
}

// The account, card and IBAN numbers of a text and the numbers after the labels of staff,
// member, customer and identity numbers, as digits; those of five digits or more.
QStringList privateNumbers(const QString &text)
{
    QStringList found;
    for (const QStringList &match : Rx::allMatches(ContentPatterns::get(Id::accountNumber), text))
        found << digitsOf(match.value(0));
    found << Rx::allGroups(ContentPatterns::get(Id::labelledPrivateNumber), text, 1);
    QStringList numbers;
    for (const QString &number : found) {
        const QString digits = digitsOf(number);
        if (digits.size() >= 5)
            numbers << digits;
    }
    return numbers;
}

// The match's base without a private number of its text, nor any number of twelve digits
// or more: an account, a card, a staff number is never written into a name, not even in
// part (a payslip headed by the employee's number, a payee's account beside the name).
// The name's own identifiers are kept afterwards (NameKeeping): those the user wrote.
ScenarioMatch withoutPrivateNumbers(ScenarioMatch m, const Context &c)
{
    if (digitsOf(m.base).size() < 5)
        return m;
    const QStringList numbers = privateNumbers(c.text);
    // A run is one of the numbers, or holds eight digits of one (a card's groups): a
    // shorter stretch may be anything else, an arXiv id's or an amount's.
    const auto isPrivate = [&](const QString &digits) {
        if (digits.size() >= 12)
            return true;
        return digits.size() >= 5
               && std::any_of(numbers.begin(), numbers.end(), [&](const QString &number) {
                      const bool shared = std::min(number.size(), digits.size()) >= 8
                                          && (number.contains(digits) || digits.contains(number));
                      return number == digits || shared;
                  });
    };
    // A run of digits, with the blanks, dashes and masking stars inside it.
    static const Rx::Pattern run(QStringLiteral(R"([0-9](?:[ _-]?[0-9*])*)"), Rx::NoOptions);
    QString base;
    qsizetype from = 0;
    Rx::Matcher match(run, m.base);
    while (match.find()) {
        if (!isPrivate(digitsOf(m.base.mid(match.start(), match.end() - match.start()))))
            continue;
        base += m.base.mid(from, match.start() - from);
        from = match.end();
    }
    if (from == 0)
        return m;
    base += m.base.mid(from);
    // What stood beside a number alone ("$" of a figure that was an account) goes with it.
    QStringList parts;
    for (const QString &part : base.split(u'_', Qt::SkipEmptyParts)) {
        const QString trimmed = TextUtil::trimmedOf(part, u"- ");
        if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar ch) { return ch.isLetterOrNumber(); }))
            parts << trimmed;
    }
    m.base = parts.join(u'_');
    return m;
}

// ---------------------------------------------------------------------------------------
// The decision.

// Whether a picture's text reads as a page of print rather than a screen: what paper
// prints (a page number, a till's or a letterhead's lines, a letter's salutation and
// closing) weighs at least as much as what a screen shows (a status bar, an app's buttons,
// a chat's marks). A text that shows neither is no page of print.
bool showsPrint(const Context &c)
{
    if (!c.readable)
        return false;
    const KindClues::Weights screen = KindClues::weigh(ScenarioKind::screenshot, c.keys);
    const bool letter = DocumentStructure::genre(c.page, DocumentStructure::title(c.page)) == Genre::letter;
    const int print = screen.refutes + (letter ? 2 : 0);
    return print >= 2 && print >= screen.confirms;
}

ScenarioMatch decideKind(const Context &c)
{
    // Installers, by extension; by name unless the file's own text was read.
    const bool contentRead = c.readable && contentSources().contains(c.source);
    if (installerExtensions().contains(c.ext) || matches(Id::installerArchive, c.name)
        || (!contentRead && matches(Id::installerName, c.name)))
        return installer();

    // A cloud placeholder: nothing was read.
    if (c.source == ContentSource::online)
        return onlinePlaceholder();

    // What a screenshot shows (a payment, a ticket) decides its kind like any image's; its
    // name makes it a screenshot only after the content tests.
    const bool image = Extractor::imageExt().contains(c.ext) || c.source == ContentSource::imageOcr;

    if (c.readable) {
        const Signals s = readSignals(c);

        // A document's own structure decides before the words it uses in passing: a paper
        // on invoices or identity cards stays a paper.
        if (s.paperStrong)
            return paper(c, s);

        // Rules, a policy or terms that list fees, invoices and payments are none of those,
        // nor is a notice, training notes, a guide or a template about statements, invoices
        // or contracts. Terms may be an agreement, but rules on agreements read the same:
        // never surely one.
        if (s.genre == Genre::policy) {
            if (!s.contract)
                return document(c);
            ScenarioMatch m = contract(c);
            if (m.conf == Conf::high)
                m.conf = Conf::medium;
            return m;
        }
        if (s.genre == Genre::notice || s.genre == Genre::notes || s.genre == Genre::guide)
            return document(c);
        // A payslip states money paid to an account; it is neither an invoice nor a
        // payment nor a statement.
        if (s.payslip)
            return payslip(c);
        // A quote, an estimate, a credit note, an order or a delivery note prints an
        // invoice's fields and totals and a payment's words: a document by its heading.
        // A trip's booking headed as an order's confirmation stays a trip.
        const bool headedOther = headedAsNoInvoice(c);
        if (headedOther && !s.travel())
            return document(c);
        // A letter may enclose an invoice or confirm a payment, but it is never a statement
        // or an agreement.
        const bool letter = s.genre == Genre::letter;

        // An agreement names itself in its title or binds its parties; its clauses about
        // invoices, payments and identity numbers do not make it one of those.
        if (s.contractStrong && !letter)
            return contract(c);

        // Identity documents; a booking that asks for passport details is travel.
        if (s.idDoc && s.travelHits < 2)
            return idDocument(c, s.hasNumber);

        // A statement lists payments received; its own structure decides, unless the text
        // prints an invoice's labels.
        if (s.statementStrong && !s.invoiceStrong && !letter)
            return bankStatement(c, false);

        // Invoices before payments; a text that only explains an invoice's labels is
        // neither.
        const bool isInvoice = !s.invoiceMentioned && !headedOther
                               && (s.invoiceChinese || s.invoiceSignal || s.tillReceipt || s.receiptTotal);
        const bool isPayment = !s.invoiceMentioned && !headedOther && !isInvoice && s.payment;
        if (isInvoice || isPayment) {
            // Words any document may use in passing ("paid", "receipt", "invoice", 发票,
            // 已支付) give way to a trip's, a paper's or an agreement's own structure. And
            // invoices and payments state money: prose that names none (a policy on 发票
            // and 电子客票行程单, minutes on a 支付成功率) is no such document.
            const bool weak = isInvoice ? !s.invoiceStrong : !s.paymentStrong;
            if (weak) {
                if (s.travelHits >= (isInvoice ? 3 : 2))
                    return travel(c);
                if (s.paper())
                    return paper(c, s);
                if (s.contract)
                    return contract(c);
            }
            // A photographed or scanned invoice whose figures the recogniser lost still
            // shows the invoice's own labels.
            const bool recognisedInvoice = isInvoice && c.quality == int(Extractor::ExtractionQuality::ocr)
                                           && s.invoiceLabels >= 2;
            if (s.money || s.shortText || recognisedInvoice) {
                ScenarioMatch m = isInvoice ? invoice(c, s) : payment(c);
                // Decided by one weak word, or read from a letter: never sure, and no move
                // into a finance folder.
                if ((weak && !s.tillReceipt) || letter) {
                    if (m.conf == Conf::high)
                        m.conf = Conf::medium;
                    m.filingReady = false;
                }
                return m;
            }
        }

        // Then statements, contracts, travel and papers, in that order.
        if (s.statement && !letter)
            return bankStatement(c, false);
        if (s.contract && !letter)
            return contract(c);
        if (s.travel())
            return travel(c);
        if (s.paper())
            return paper(c, s);
    } else if (c.ext == u"pdf" && Rx::any(statementFileWords(), c.keyName)) {
        // An encrypted statement: only its file name could be read.
        return bankStatement(c, true);
    }

    // Screenshots and documents. A messenger names every picture it saves (微信图片_…), a
    // photographed page as much as a screen: only the text tells those apart.
    const bool printed = image && showsPrint(c);
    if (image
        && (matches(Id::screenshotNameStrong, c.name) || (matches(Id::screenshotName, c.name) && !printed)))
        return screenshot(c);
    if (c.source == ContentSource::imageOcr) {
        // A photo or a scan keeps no camera metadata once a messenger or a scanning app
        // has saved it again; its name, or its text, still tells it from a screen.
        if (!c.readable || isCameraPhoto(c.path) || isCameraName(c.name) || printed)
            return emptyUnknown();
        return screenshot(c);
    }
    if (!c.readable || TextUtil::graphemeCount(c.original.trimmed()) < 40)
        return emptyUnknown();
    return document(c);
}

// A kind the page's clues speak against (an invoice that reads as a reminder of it) is
// never sure and offers no move.
ScenarioMatch decide(const Context &c)
{
    ScenarioMatch m = decideKind(c);
    if (c.readable && KindClues::verdict(m.kind, c.keys, c.headingKeys) != KindClues::Verdict::agrees) {
        if (m.conf == Conf::high)
            m.conf = Conf::medium;
        m.filingReady = false;
    }
    return m;
}

} // namespace

namespace Instruction {

QString invoiceSeller()
{
    return QStringLiteral("这张发票的销售方/开票公司名称（中文优先）");
}

QString contractTitle()
{
    return QStringLiteral("这份文件的标题或合同类型（如『股权转让协议』『劳动合同』『保密协议』），"
                          "只给名称，不要写人名或公司名");
}

QString paperAuthorTitle()
{
    return QStringLiteral("这篇论文的『第一作者姓_短标题』，英文论文用英文、中文用中文，"
                          "例如 Keltrow_attention-is-all-you-need");
}

QString screenshotTopic()
{
    return screenshotTopicInstruction(uiLanguage());
}

QString documentSummary()
{
    return QStringLiteral("用一句不超过14字的短语概括这份文档是什么（标题或主题），只给短语、不要解释");
}

} // namespace Instruction

ScenarioMatch detect(const QString &path, const QString &text, const QString &source,
                     const QString &model, const Describe &describe, const QString &pagesRead,
                     const QStringList &unsure)
{
    Context c(describe);
    c.model = model;
    c.path = path;
    c.name = QFileInfo(path).fileName();
    c.keyName = keywordText(c.name);
    c.ext = Extractor::pathExtension(path);
    c.source = source;
    c.original = text;
    c.quality = static_cast<int>(Extractor::quality(source));
    // Copyright, imprint and style-sheet lines name the maker of a template or a rendering
    // and date its release: no field, kind word or title is read from them.
    const QString shown = ImprintLines::blanked(text);
    // Fields are read from recognised text with the dates recognition misread mended.
    const bool recognised = c.quality == int(Extractor::ExtractionQuality::ocr);
    const auto reading = [recognised](const QString &from) {
        return recognised ? mendRecognisedDates(readingText(from)) : readingText(from);
    };
    c.text = reading(shown);
    c.unsure = unsure;
    c.sure = unsure.isEmpty() ? c.text : reading(ImprintLines::blanked(UnsureWords::sureText(text, unsure)));
    c.keys = keywordText(shown);
    c.pages = reading(ImprintLines::blanked(pagesRead));
    c.page = c.text;
    if (c.ext == u"pdf" && (source == ContentSource::pdfText || source == ContentSource::pdfOcr)) {
        const QString information = Extractor::pdfInformation(path);
        if (!information.isEmpty() && text.startsWith(information)) {
            c.info = readingText(ImprintLines::blanked(information));
            c.page = reading(ImprintLines::blanked(text.mid(information.size())));
        }
    }
    c.heading = kindHeading(c.page);
    c.headingKeys = keywordText(DocumentStructure::withoutTrailingNote(c.heading));
    c.fileDate = Core::documentDate(path);
    // Text from a font without a usable character map is as good as none: no name is
    // built from it.
    c.readable = TextUtil::graphemeCount(text.trimmed()) >= 8 && !Core::garbled(text)
                 && !Extractor::isBrokenText(text);
    ScenarioMatch m = withoutPrivateNumbers(decide(c), c);
    // The kind's word is the rules' verdict, not a reading: it stays however unsurely the
    // page's own "INVOICE" was read.
    QStringList kept = confirmedFigures(m.base, c);
    for (const QString &part : m.base.split(u'_', Qt::SkipEmptyParts)) {
        if (NameKeeping::isKindLabel(part))
            kept << part;
    }
    m.base = UnsureWords::withoutUnsure(m.base, unsure, kept);
    return finish(NameKeeping::keepWhatTheNameSays(m, c.name));
}

ScenarioMatch detect(const QString &path, const QString &text, const QString &source,
                     const QString &model)
{
    return detect(path, text, source, model, &Namer::describe);
}

ScenarioMatch detect(const QString &path, const Extraction &read, const QString &model)
{
    return detect(path, read.text, read.source, model, &Namer::describe, read.pagesRead, read.unsure);
}

} // namespace ScenarioDetector
