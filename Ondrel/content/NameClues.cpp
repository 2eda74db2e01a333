#include "NameClues.h"

#include "NumberLabels.h"

#include <algorithm>
#include <array>
#include <memory>

namespace NameClues {

namespace {

QRegularExpression pattern(const char *source)
{
    return QRegularExpression(QString::fromUtf8(source), QRegularExpression::CaseInsensitiveOption);
}

// "2023-24": the second year is the one after the first.
bool yearAfterYear(const QRegularExpressionMatch &m)
{
    const int first = m.captured(QStringLiteral("first")).toInt();
    const QString second = m.captured(QStringLiteral("second"));
    const int next = second.size() == 2 ? (first + 1) % 100 : first + 1;
    return second.toInt() == next;
}

} // namespace

const QList<Maker> &makers()
{
    static const QList<Maker> rows{
        // "IMG_20240305_101112", "IMG_E2201", "DSC01234", "_DSC1234", "PXL_20240305_…", "VID_…"
        {"camera", pattern(R"(^_?(?:IMG|VID|DSC[NF]?|PXL|MVIMG|PANO|BURST|DJI|GOPR|CIMG|IMAG|SAM|MVI|MG)[_-]?(?=E?\d))")},
        // Panasonic's and Olympus's "P1010001"
        {"camera counter", pattern(R"(^P(?=\d{7}$))")},
        // A camera app's date and time: "20240305_101112"
        {"camera date and time", pattern(R"(^(?=\d{8}_\d{6}))")},
        // "WhatsApp Image 2024-03-05 at 10.11.12", 微信图片_20240305101112, "mmexport1709633472000"
        {"messenger", pattern(R"(^(?:WhatsApp (?:Image|Video)|微信图片|mmexport(?=\d)))")},
        // "Scan_0003", "scan-0610", "Scanned Document 2", 扫描件, Canon's "CCF000123", "SCN_0001"
        {"scanner", pattern(R"(^(?:scan(?:ned)?(?:[ _-]?doc(?:ument)?)?(?![a-z])|扫描(?:件|文档)?|CCF(?=\d)|SCN[_-]?(?=\d)))")},
        {"scanning app", pattern(R"(^(?:CamScanner|Adobe Scan|Genius Scan|Microsoft Lens|Office Lens|Scanner Pro|Scanbot))")},
        // "Screenshot 2024-03-05 at 10.11.12", "Screenshot from …", "Screen Shot …", 截屏…
        {"screenshot tool", pattern(R"(^(?:Screenshot|Screen[ _-]?Shot|截屏|截图|屏幕截图|微信截图|Snipaste|CleanShot|Bildschirmfoto|Capture d.écran|スクリーンショット)(?:[ _-]*(?:from|at|von|du)(?![a-z]))?)")},
    };
    return rows;
}

MadeBy madeBy(const QString &stem)
{
    for (const Maker &maker : makers()) {
        const QRegularExpressionMatch m = maker.start.match(stem);
        if (m.hasMatch())
            return {QString::fromUtf8(maker.label), m.capturedLength(0)};
    }
    return {};
}

bool isCounter(const QString &token)
{
    static const QRegularExpression stamp(QStringLiteral(R"(^\d+(?:[-_.]\d+)*$)"));
    static const QRegularExpression counter(QStringLiteral(R"(^([A-Za-z]{1,4})[-_]?\d+$)"));
    if (stamp.match(token).hasMatch())
        return true;
    const QRegularExpressionMatch m = counter.match(token);
    return m.hasMatch() && !NumberLabels::isLabel(m.captured(1));
}

const QList<Period> &periods()
{
    static const QList<Period> rows{
        {"quarter", pattern(R"((?<![A-Za-z0-9])(?:Q[1-4][-_ ]?(?:19|20)\d{2}|(?:19|20)\d{2}[-_ ]?Q[1-4])(?![A-Za-z0-9]))")},
        {"half year", pattern(R"((?<![A-Za-z0-9])(?:H[12][-_ ]?(?:19|20)\d{2}|(?:19|20)\d{2}[-_ ]?H[12])(?![A-Za-z0-9]))")},
        {"fiscal year", pattern(R"((?<![A-Za-z0-9])FY[-_ ]?(?:(?:19|20)\d{2}|\d{2})(?:[-_](?:(?:19|20)\d{2}|\d{2}))?(?![A-Za-z0-9]))")},
        // "2023-24", "2023_2024": a tax or school year
        {"tax or school year",
         pattern(R"((?<![A-Za-z0-9.\-])(?<first>(?:19|20)\d{2})[-_](?<second>(?:19|20)\d{2}|\d{2})(?![A-Za-z0-9]|[-.]\d))"),
         &yearAfterYear},
        // "Annual report 2023", "2023年度", "2023年": the year's own word goes with it, so
        // that it does not join the word after it ("2024年度张三…"); "年" that begins a word
        // ("2024年终总结") stays the word's
        {"year", pattern(R"((?<![A-Za-z0-9.\-])(?:19|20)\d{2}(?:年度|年(?!\p{Han}))?(?![A-Za-z0-9]|[-.]\d))")},
    };
    return rows;
}

QList<PeriodHit> periodsIn(const QString &text)
{
    QList<PeriodHit> hits;
    QString rest = text;
    for (const Period &period : periods()) {
        auto it = period.pattern.globalMatch(rest);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (period.check && !period.check(m))
                continue;
            hits << PeriodHit{m.captured(0), m.capturedStart(0)};
            // Taken once: a quarter's year is no year of its own.
            rest.replace(m.capturedStart(0), m.capturedLength(0), QString(m.capturedLength(0), u' '));
        }
    }
    std::sort(hits.begin(), hits.end(), [](const PeriodHit &a, const PeriodHit &b) { return a.start < b.start; });
    return hits;
}

const QList<PartyClue> &partyClues()
{
    // Sender and addressee rows are read as the labels before a name ("Seller: …", "Bill
    // To" over a block of lines), each between word boundaries, in this order.
    static const QList<PartyClue> rows{
        {Role::sender, uR"(Sold\s+By)", "Sold By: Harrow & Finch Ltd"},
        {Role::sender, uR"(Bill\s+From)", "Bill From: Harrow & Finch Ltd"},
        {Role::sender, uR"(Remit\s+To)", "Remit To: Harrow & Finch Ltd"},
        {Role::sender, uR"(Vendor)", "Vendor: Harrow & Finch Ltd"},
        {Role::sender, uR"(Merchant)", "Merchant: Corner Deli Ltd"},
        {Role::sender, uR"(Seller)", "Seller: Harrow & Finch Ltd"},
        {Role::sender, uR"(Supplier)", "Supplier: Harrow & Finch Ltd"},
        // "From" only as a label at the start of a line, never in a sentence.
        {Role::sender, uR"((?<![^\n])From(?=[ \t]*(?:[:：]|\n|$)))", "From: Harrow & Finch Ltd"},
        {Role::sender, uR"(Verkäufer(?:in)?)", "Verkäufer: Nordlicht Software GmbH"},
        {Role::sender, uR"(Rechnungssteller(?:in)?)", "Rechnungssteller: Nordlicht Software GmbH"},
        {Role::sender, uR"(Lieferant)", "Lieferant: Nordlicht Software GmbH"},

        {Role::addressee, uR"(Bill\s+To)", "Bill To: Orchid Dental Group LLC"},
        {Role::addressee, uR"(Billed\s+To)", "Billed To: Orchid Dental Group LLC"},
        {Role::addressee, uR"(Sold\s+To)", "Sold To: Contoso Pharmacy Ltd"},
        {Role::addressee, uR"(Invoice\s+To)", "Invoice To: Contoso Pharmacy Ltd"},
        {Role::addressee, uR"(Customer)", "Customer: Contoso Pharmacy Ltd"},
        {Role::addressee, uR"(Client)", "Client: Contoso Pharmacy Ltd"},
        {Role::addressee, uR"(Buyer)", "Buyer: Contoso Pharmacy Ltd"},
        {Role::addressee, uR"(Ship\s+To)", "Ship To: Initech LLC"},
        {Role::addressee, uR"(Deliver\s+To)", "Deliver To: Initech LLC"},
        {Role::addressee, uR"(ATTN)", "ATTN: Accounts Payable"},
        {Role::addressee, uR"(Attention)", "Attention: Accounts Payable"},
        // "To" only as a label at the start of a line.
        {Role::addressee, uR"((?<![^\n])To(?=[ \t]*(?:[:：]|\n|$)))", "To: Beta Handel GmbH"},
        {Role::addressee, uR"(Kunde)", "Kunde: Beta Handel GmbH"},
        {Role::addressee, uR"(Rechnungsempfänger(?:in)?)", "Rechnungsempfänger: Beta Handel GmbH"},
        {Role::addressee, uR"(Leistungsempfänger(?:in)?)", "Leistungsempfänger: Beta Handel GmbH"},
        {Role::addressee, uR"(Käufer(?:in)?)", "Käufer: Beta Handel GmbH"},
        {Role::addressee, uR"(Lieferanschrift)", "Lieferanschrift: Beta Handel GmbH"},
        {Role::addressee, uR"(z\.[ \t]?Hd)", "z. Hd. Frau Berg"},

        // Right after the addressee's name, with or without a blank between.
        {Role::honorific, uR"(御中)", "株式会社ミナト企画 御中"},
        {Role::honorific, uR"(様)", "山田太郎 様"},
        {Role::honorific, uR"(殿)", "総務部長殿"},

        // Read as a caption: followed by a colon or ending its line. An owner ("Inhaber")
        // is no director: a sole trader's name is the issuer's own.
        {Role::director, uR"(Geschäftsführ(?:er(?:in)?|ung))", "Geschäftsführer: Max Mustermann"},
        {Role::director, uR"(Managing\s+Directors?)", "Managing Director: Jane Holt"},
        {Role::director, uR"(Directors?)", "Directors: Jane Holt, Sam Reed"},
        {Role::director, uR"(CEO|Chief\s+Executive(?:\s+Officer)?)", "CEO: Jane Holt"},
        {Role::director, uR"(Vorstand(?:svorsitzende[rn]?)?)", "Vorstand: Dr. Erika Berg"},
        {Role::director, uR"(Aufsichtsrat(?:svorsitzende[rn]?)?)", "Aufsichtsratsvorsitzender: Dr. Hans Weber"},

        // The whole name is matched: 个人 alone or with the person's name after it.
        {Role::person, uR"(个人(?:$|[ \t]*[(（]))", "个人(张伟)"},
        {Role::person, uR"(Privat(?:person|kunde|kundin)\b)", "Privatperson"},
    };
    return rows;
}

QStringList partyLabels(Role role)
{
    QStringList labels;
    for (const PartyClue &clue : partyClues()) {
        if (clue.role == role)
            labels << QString::fromUtf16(clue.label);
    }
    return labels;
}

QString partyPatternOf(Role role)
{
    QStringList rows = partyLabels(role);
    for (QString &row : rows)
        row = QStringLiteral("(?:") + row + u')';
    return rows.join(u'|');
}

const Rx::Pattern &partyPattern(Role role)
{
    constexpr int roles = int(Role::person) + 1;
    static const auto table = [] {
        std::array<std::unique_ptr<Rx::Pattern>, roles> patterns;
        for (int r = 0; r < roles; ++r)
            patterns[r] = std::make_unique<Rx::Pattern>(partyPatternOf(Role(r)), Rx::CaseInsensitive);
        return patterns;
    }();
    return *table[int(role)];
}

} // namespace NameClues
