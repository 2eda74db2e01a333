#include "ContentPatterns.h"

#include "NameClues.h"

#include <QElapsedTimer>

#include <array>
#include <memory>
#include <optional>

namespace ContentPatterns {

namespace {

using Rx::CaseInsensitive;
using Rx::NoOptions;

struct Fixed
{
    Id id;
    const char *name;
    const char16_t *source;
    Rx::Options options;
};

// The characters of an English organisation name's word.
#define NAME_WORD_CHARS u"A-Za-z0-9&'’.-"

#define LEGAL_FORM                                                                         \
    u"(?:Inc\\.?|LLC|L\\.L\\.C\\.?|Ltd\\.?|Limited|Corp\\.?|Corporation|Co\\.|GmbH|PLC|LLP|"  \
    u"Pty\\s+Ltd|AG|N\\.V\\.|B\\.V\\.)"

// ISO 4217 codes of currencies other than yuan, dollar, euro and pound, written in capitals;
// codes that share a first letter share one branch.
#define OTHER_CODES                                                                        \
    u"(?-i:(?:A(?:ED|UD)|BRL|C(?:AD|HF|ZK)|DKK|H(?:KD|UF)|I(?:DR|LS|NR)|JPY|KRW|M(?:XN|YR)|" \
    u"N(?:OK|ZD)|P(?:HP|LN)|R(?:ON|UB)|S(?:AR|EK|GD)|T(?:HB|RY|WD)|UAH|VND|ZAR)(?![A-Za-z]))"

// Currency signs written before a figure: the four, the dollars of other countries, and
// the signs and abbreviations of other currencies.
#define SIGN_BEFORE                                                                        \
    u"US\\$|HK\\$|NT\\$|[¥￥$€£₹₩₽₺₪₫₱₦₴฿]|(?-i:[ACSR]\\$|\\bRs\\.?|\\bS?Fr\\.|\\bRM(?=[ \\t]?[0-9]))"

// Currency codes, signs and names written after a figure.
#define SIGN_AFTER                                                                         \
    u"港元|港币|日元|韩元|卢比|美元|欧元|英镑|元|CNY|RMB|USD|EUR|GBP|€|£|\\$|₹|₩|₽|₺|₪|₫|₱|₦|₴|฿|円|" \
    u"zł|Kč|(?-i:kr\\b\\.?)|" OTHER_CODES

#define ORG_WORDS                                                                          \
    u"(?:有限公司|股份有限公司|有限责任公司|个体工商户|集团|中心|事务所|研究院|酒店|宾馆|饭店|" \
    u"超市|药房|门市部|经营部|服务部|商行|商店|公司|厂|店|社|行|部)"

// In the order of Id.
constexpr Fixed fixedTable[] = {
    // A trailing copy counter "(3)" with the spaces before it. A match from inside a run of
    // spaces would match from the run's start as well, so only that start is tried.
    {Id::genericCopyCounter, "generic.copyCounter", uR"((?<!\s)\s*\(\d{1,3}\)$)", NoOptions},
    // A trailing date or number with the separators before it; started only where no
    // separator precedes, for the same reason.
    {Id::genericTrailingNumber, "generic.trailingNumber",
     uR"((?<![ _-])[ _-]*(?:\d{1,4}[-_.]\d{1,2}[-_.]\d{1,4}|\d{1,14})$)", NoOptions},
    {Id::genericSeparatorRun, "generic.separatorRun", uR"([ _-]+)", NoOptions},

    // "Total Due", "Grand Total", 价税合计, 实付: labels only a document's total carries.
    // Labels that share a first word share one branch, as the engine tries alternatives
    // one by one.
    {Id::totalLabelDue, "amount.labelDue",
     uR"(\b(?:Total\s+(?:Due|Amount(?:\s+Due)?|Paid|Payable|to\s+Pay|Gross|(?:incl\.?|including)\s+(?:VAT|tax))|Amount\s+(?:Due|Paid|Payable)|Balance\s+Due|Grand\s+Total|Order\s+Total|Invoice\s+Total|Gross\s+Total)\b|价税合计|实(?:付款|付金额|付|收)|应付(?:金额)?|总(?:计|金额)|合计金额|支付金额|交易金额|付款金额)",
     CaseInsensitive},
    {Id::totalLabelPlain, "amount.labelPlain", uR"(\bTotal\b|\bSumme\b|合计)", CaseInsensitive},
    {Id::totalLabelAmount, "amount.labelAmount", uR"(\bAmount\b|金额)", CaseInsensitive},
    // What makes a "Total" a part: a subtotal, a net or tax line, a count.
    {Id::totalLabelExcluded, "amount.labelExcluded",
     uR"((?:\bSub[- ]?|\bNet\s+|小)$|^[ \t]*(?:[-:][ \t]*)?(?:tax|vat|net|items?|qty|quantity|weight|savings|discount|excl|before|pieces|units|fare)\b)",
     CaseInsensitive},
    // The totals a Chinese receipt or itinerary prints (after 小写 and 价税合计).
    {Id::totalLabelChinese, "amount.labelChinese",
     uR"(合计金额|合计|总计|实付款|实付金额|实付|实收|应付金额|应付|总金额)", NoOptions},
    // A value at the start of a cell: a code or a sign, the number (thousands separated by
    // ",", "." or a space; decimals after "." or ","), a code or a sign after it. Groups:
    // 1 code before, 2 sign before, 3 number, 4 code or sign after.
    {Id::amountValue, "amount.value",
     u"^[^0-9\\n¥￥$€£]{0,12}?(?:(CNY|RMB|USD|EUR|GBP|" OTHER_CODES u")[ \\t]?)?(" SIGN_BEFORE
     u")?[ \\t]?((?:[0-9]{1,3}(?:[,. ][0-9]{3})+|[0-9]+)(?:[.,][0-9]{1,2})?)(?![0-9])(?:[ \\t]?("
     SIGN_AFTER u"))?",
     CaseInsensitive},
    {Id::amountSign, "amount.sign",
     u"(" SIGN_BEFORE u")[ \\t]?((?:[0-9]{1,3}(?:[,.][0-9]{3})+|[0-9]+)(?:[.,][0-9]{1,2})?)(?![0-9])",
     CaseInsensitive},
    // A figure with decimals and a currency code after it. Groups 1 and 2 are the number and
    // the code; only the start of a run of digits and separators is tried, which keeps the
    // search linear.
    {Id::amountCode, "amount.code",
     u"(?<![0-9,.])((?:[0-9]{1,3}(?:[,.][0-9]{3})+|[0-9]+)[.,][0-9]{2})(?![0-9])[ \\t]?(" SIGN_AFTER u")",
     CaseInsensitive},

    // A figure that text recognition split with spaces around its separators ("12, 000. 00"):
    // thousands groups and two decimals, or thousands groups after a currency sign. Only the
    // start of a run of digits and separators is tried.
    {Id::amountSplitFigure, "amount.splitFigure",
     u"(?<![0-9,.][ \\t]{0,2})[0-9]{1,3}(?:[ \\t]{0,2}[,.][ \\t]{0,2}[0-9]{3})*[ \\t]{0,2}[.,][ \\t]{0,2}[0-9]{2}(?![0-9])"
     u"|(?<=[¥￥$€£₹₩₽][ \\t]{0,2})[0-9]{1,3}(?:[ \\t]{0,2}[,.][ \\t]{0,2}[0-9]{3})+(?![0-9])",
     NoOptions},
    // A figure with two decimals, with or without a currency.
    {Id::amountDecimals, "amount.decimals",
     uR"((?<![0-9,.])(?:[0-9]{1,3}(?:[,.][0-9]{3})+|[0-9]+)[.,][0-9]{2}(?![0-9]))", NoOptions},

    {Id::totalFigures, "total.figures",
     uR"(小\s*写\s*[)）]\s*[¥￥]?\s*([0-9][0-9,]*\.[0-9]{2}))", CaseInsensitive},
    {Id::totalTicketPrice, "total.ticketPrice",
     uR"(票价[：:]\s*[¥￥]?\s*([0-9][0-9,]*\.[0-9]{2}))", CaseInsensitive},
    {Id::totalTaxIncluded, "total.taxIncluded",
     uR"(价税合计[^¥￥]{0,60}?[¥￥]\s*([0-9][0-9,]*\.[0-9]{2}))", CaseInsensitive},

    {Id::cjkIdeograph, "cjk.ideograph", uR"([\u4e00-\u9fa5])", NoOptions},
    // 元 alone; 美元, 港元, 日元 and the like name other currencies.
    {Id::currencyYuan, "currency.yuan", uR"((¥|￥|CNY|RMB|人民币|(?<![美港日欧澳加韩台新])元))", CaseInsensitive},
    // "$" alone or "US$", not the dollars of other countries ("HK$", "C$").
    {Id::currencyDollar, "currency.dollar", uR"(((?<!\b(?-i:HK|NT|[ACSR]))\$|\bUSD\b|美元))", CaseInsensitive},
    {Id::currencyEuro, "currency.euro", uR"((€|\bEUR\b|欧元))", CaseInsensitive},
    {Id::currencyPound, "currency.pound", uR"((£|\bGBP\b|英镑))", CaseInsensitive},
    // Another currency named anywhere: its code, its sign, its name. The forms that begin
    // at a word boundary share one test of it; no two alternatives match at one place.
    {Id::currencyOther, "currency.other",
     u"\\b(?:" OTHER_CODES u"|(?-i:(?:A|C|S|R)\\$|Rs\\.?(?=[ \\t]?[0-9]))|"
     u"Indian[ \\t]+Rupees?\\b|Swiss[ \\t]+Francs?\\b)|"
     u"₹|₩|₽|₺|₪|₫|₱|₦|₴|฿|円|港元|港币|日元|韩元|卢比|HK\\$|NT\\$|zł|\\bzłot(?:y|e|ych)\\b|Kč|"
     u"(?-i:\\bRM(?=[ \\t]?[0-9]|\\)))|\\bRinggit\\b",
     CaseInsensitive},

    {Id::orgLeadingLabel, "org.leadingLabel",
     uR"(^(?:invoice|receipt|bill|billed|sold|ship|remit|from|to|by|vendor|merchant|seller|supplier|customer|client|buyer|name|company)\b[\s:：,-]*)",
     CaseInsensitive},
    {Id::orgAddressComma, "org.addressComma", uR"(,\s*\d)", NoOptions},
    {Id::orgWebAddress, "org.webAddress", uR"(^(?:https?://|www\.))", NoOptions},
    {Id::orgDigitStart, "org.digitStart", uR"(^[0-9])", NoOptions},
    {Id::orgTwoLetters, "org.twoLetters", uR"([A-Za-z\u4e00-\u9fa5]{2})", NoOptions},
    // One to five capitalised words and a legal-form suffix, on one line (the end of one
    // line and a form opening the next, "Sdn. Bhd." over "Co. Reg. No.", are no name);
    // "&", "+" or "and" may join two of the words ("Harrow & Finch Consulting Ltd").
    // Group 1 is the name. Searched with capitalisedMatches().
    {Id::enOrgs, "org.englishCompany",
     u"\\b([A-Z][" NAME_WORD_CHARS u"]*(?:[ \\t]+(?:(?:&|\\+|and)[ \\t]+)?[A-Z][" NAME_WORD_CHARS
     u"]*){0,4}[, \\t][ \\t]*" LEGAL_FORM u")",
     NoOptions},
    {Id::nameBeforeTaxNumber, "party.nameBeforeTaxNumber",
     uR"(([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39})\s*(?:统一社会信用代码|纳税人识别号))",
     CaseInsensitive},
    {Id::nameAfterLabel, "party.nameAfterLabel",
     uR"(名称[：:]\s*([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39}))", CaseInsensitive},
    // The shortest name ending in an organisation word and not followed by an ideograph.
    // Such a match spans at most 36 characters, so a run of more than 36 ideographs from
    // the start can hold none; the look-ahead says so in one pass instead of trying every
    // length against every organisation word.
    {Id::nameWithOrgWord, "party.nameWithOrgWord",
     uR"((?=(?>[\u4e00-\u9fa5]{0,36})(?:[^\u4e00-\u9fa5]|$))([\u4e00-\u9fa5（）()A-Za-z]{2,30}?)" ORG_WORDS
     uR"()(?![\u4e00-\u9fa5]))",
     CaseInsensitive},
    // An e-mail address beside a name: "Acme Billing <billing@acme.com>".
    {Id::orgEmail, "org.email", uR"((?<![ \t])[ \t]*(?:<[^<>\n]*@[^<>\n]*>|(?<![^\s(])\(?[^\s()<>@]+@[^\s()<>@]+\)?)[ \t]*)",
     NoOptions},
    // A tax number and what follows it: NIP, VAT, Tax ID, 税号.
    {Id::orgTaxNumber, "org.taxNumber",
     uR"((?<![ \t,;])[ \t,;]*(?:\b(?:NIP|VAT(?:[ \t]*(?:No\.?|ID|Reg\.?|Number))?|T(?:ax[ \t]*ID|IN)|EIN|ABN|GST(?:IN)?|U(?:ID|St-?IdNr\.?)|KRS|REGON)\b|税号|纳税人识别号|统一社会信用代码).*$)",
     CaseInsensitive},
    // A line that is itself a label, never a name.
    {Id::orgLabelLatin, "org.labelLatin",
     uR"(^(?:Date|Invoice(?:\s*(?:No\.?|Number|Date|#))?|Due\s+Date|Page|Total|Amount|Description|Qty|Quantity|Unit\s+Price|Price|Tax|VAT|Phone|Tel|Fax|E-?mail|Address|Account(?:\s+(?:No\.?|Number))?|Reference|Ref\.?|Order(?:\s*(?:No\.?|Number|#|Date))?|Customer(?:\s*(?:No\.?|ID|Number))?|Ship\s+To|Bill\s+To|Sold\s+To|From|To|Subject|Receipt|Statement|Balance|Payment|Terms|Notes?)[ \t]*[:：#.]?$)",
     CaseInsensitive},
    {Id::orgLabelChinese, "org.labelChinese",
     uR"(开户银行|开户行|识别号|账号|地址|电话|名称|日期|税号|信用代码|金额|合计)", NoOptions},
    // A shop's or a company's name heading its own form: "某某五金店销售单", "某某公司收据".
    {Id::letterheadName, "party.letterheadName",
     uR"(^[ \t]*([\u4e00-\u9fa5（）()]{2,30}?)" ORG_WORDS uR"()(?=[ \t]*(?:销售单|销货单|送货单|出库单|结算单|收款收据|收据|发票|小票|单据|$)))",
     Rx::AnchorsMatchLines},
    // A Chinese name after the label of its role.
    {Id::buyerByRole, "party.buyerByRole",
     uR"((?:购买方|购方|买方|购货单位|付款方)(?:名称|信息)?[ \t]*[：:]?[ \t]*(?:名称[ \t]*[：:])?[ \t]*([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39}))",
     NoOptions},
    {Id::sellerByRole, "party.sellerByRole",
     uR"((?:销售方|销方|卖方|销货单位|收款单位|收款方|开票单位)(?:名称|信息)?(?:（盖章）|\(盖章\))?[ \t]*[：:]?[ \t]*(?:名称[ \t]*[：:])?[ \t]*([\u4e00-\u9fa5][\u4e00-\u9fa5A-Za-z0-9（）()·&]{3,39}))",
     NoOptions},
    // A Japanese company: its legal form before or after its name ("株式会社サクラ工房",
    // "ミナト企画株式会社"). The name is written in kanji, katakana and Latin letters; a
    // hiragana particle or a blank ends it.
    {Id::japaneseCompany, "party.japaneseCompany",
     uR"((?:株式会社|有限会社|合同会社)[ \t\x{3000}]?[\x{30A0}-\x{30FF}\x{4E00}-\x{9FFF}\x{3005}A-Za-z0-9&＆]{1,24}|[\x{30A0}-\x{30FF}\x{4E00}-\x{9FFF}\x{3005}A-Za-z0-9&＆]{1,24}?[ \t\x{3000}]?(?:株式会社|有限会社|合同会社))",
     NoOptions},
    {Id::institutionSentenceStart, "institution.sentenceStart",
     uR"(^(?:the|your|our|this|that|new|total|please|thank|dear|all)\b)", CaseInsensitive},
    {Id::institutionAddress, "institution.address",
     uR"(\b(?:Road|Street|Avenue|Boulevard|Drive|Lane|Suite|Floor|Highway|Rd|Blvd|Ave|Hwy|P\.?O\.?\s*Box)\b)",
     CaseInsensitive},
    {Id::installerName, "detect.installerName", uR"((?i)(setup|installer|安装包|安装程序))",
     CaseInsensitive},
    // A program shipped as a compressed tarball: a version ("-2.2.3", "-v20.11.1") or a
    // platform in its name. A date is no version, so a backup stays an archive.
    {Id::installerArchive, "detect.installerArchive",
     uR"((?:(?:^|[-_ ])v?[0-9]{1,3}\.[0-9]+|[-_.](?:linux|x64|x86_64|amd64|arm64|aarch64|i[36]86|win(?:32|64)|macos|darwin|setup|installer)(?=[-_.]))[^/]*\.(?:tar\.(?:gz|xz|bz2|zst)|tgz|txz|tbz2?)$)",
     CaseInsensitive},
    {Id::screenshotName, "detect.screenshotName",
     uR"((?i)(截屏|截图|screenshot|screen shot|cleanshot|shottr|snip|微信图片))", CaseInsensitive},
    // Names that desktops and phones give screenshots: "Screenshot from 2024-03-05 …",
    // "Screen Shot … at …", 截屏…, 屏幕截图…, 微信截图_…, "Snipaste_…".
    {Id::screenshotNameStrong, "detect.screenshotNameStrong",
     uR"((?i)(截屏|截图|screenshot|screen[ _-]?shot|cleanshot|shottr|snipaste|bildschirmfoto|capture d.écran|スクリーンショット))",
     CaseInsensitive},
    // Names cameras, phones and messengers give pictures: a maker's prefix and a counter or a
    // date ("IMG_E2201", "IMG-20190101-WA0001", "DSCN0042", "_DSC1234", "PXL_2023…"),
    // Panasonic's and Olympus's "P1010001", a camera app's date and time ("20230105_101010"),
    // "WhatsApp Image 2023-01-05 at …". Matched against the name without its extension.
    {Id::cameraName, "detect.cameraName",
     uR"(^(?:_?(?:IMG|DSC[NF]?|PXL|MVIMG|PANO|BURST|DJI|GOPR|CIMG|IMAG|SAM|MG)[_-]?E?\d|P\d{7}$|\d{8}_\d{6}|WhatsApp Image ))",
     CaseInsensitive},
    // Names scanners and scanning apps give: "scan", "Scan_0001", "Scanned Document", 扫描件,
    // Canon's "CCF000123".
    {Id::scannerName, "detect.scannerName", uR"(^(?:scan(?:ned)?(?![a-z])|扫描|CCF\d|SCN[_-]?\d))",
     CaseInsensitive},
    {Id::idNumberCitizen, "detect.idNumberCitizen", uR"(\b\d{17}[\dXx]\b)", CaseInsensitive},
    {Id::idNumberPassport, "detect.idNumberPassport", uR"((?i)passport\s*(no|number|号))",
     CaseInsensitive},
    {Id::idNumberSocial, "detect.idNumberSocial", uR"(\b\d{3}-\d{2}-\d{4}\b)", CaseInsensitive},
    {Id::arxivId, "detect.arxivId", uR"((?i)arxiv[:\s]*(\d{4}\.\d{4,5}))", CaseInsensitive},
    {Id::doi, "detect.doi", uR"(10\.\d{4,9}/[-._;()/:A-Za-z0-9]+)", CaseInsensitive},
    // The goods category between asterisks on a line of a Chinese e-invoice: "*餐饮服务*餐费".
    {Id::invoiceItem, "detect.invoiceItem", uR"(\*[^*\n]{0,20}\*\s*([\u4e00-\u9fa5]{2,10}))",
     CaseInsensitive},
    {Id::buyerRegion, "detect.buyerRegion",
     uR"(^([\u4e00-\u9fa5]{2,10}?(?:综合保税区|保税港区|保税区|经济技术开发区|经济开发区|高新技术产业开发区|高新区|开发区|工业园区|产业园区|新区|自治州|自治区|省|市)))",
     CaseInsensitive},
    // "北京-上海", "上海 - 北京", "上海至北京", "上海→北京".
    {Id::routeCjk, "detect.routeCjk",
     uR"(([\u4e00-\u9fa5]{2,6})[ \t]*(?:[-—–→－~]|至|到)[ \t]*([\u4e00-\u9fa5]{2,6}))", CaseInsensitive},
    // Airport codes must be upper case.
    {Id::routeAirport, "detect.routeAirport",
     uR"(\b([A-Z]{3})\s*(?:[-—→]|(?i:to))\s*([A-Z]{3})\b)", NoOptions},
    // "London St Pancras → Paris", "Frankfurt (FRA) → Tokyo Haneda (HND)": groups 1 and 3
    // the places, 2 and 4 their airport codes.
    {Id::routeLatinArrow, "detect.routeLatinArrow",
     uR"((?<![A-Za-z.'-])([A-Z][A-Za-z.'-]*(?:[ \t]+[A-Z][A-Za-z.'-]*){0,3})(?:[ \t]*\(([A-Z]{3})\))?[ \t]*(?:→|->|⇒|⟶)[ \t]*([A-Z][A-Za-z.'-]*(?:[ \t]+[A-Z][A-Za-z.'-]*){0,3})(?:[ \t]*\(([A-Z]{3})\))?)",
     NoOptions},
    // "from New York to Washington".
    {Id::routeLatinFromTo, "detect.routeLatinFromTo",
     uR"(\b(?i:from)[ \t]+([A-Z][A-Za-z.'-]*(?:[ \t]+[A-Z][A-Za-z.'-]*){0,3})[ \t]+(?i:to)[ \t]+([A-Z][A-Za-z.'-]*(?:[ \t]+[A-Z][A-Za-z.'-]*){0,3}))",
     NoOptions},
    // The author block of a paper: a university, an institute, a laboratory.
    {Id::paperAffiliation, "detect.paperAffiliation",
     uR"(\b(?:Universit(?:y|ät|é|à|eit|ad)|Institute|Institut|Academy|College|School\s+of|Laborator(?:y|ies)|Department\s+of|Faculty\s+of|Research\s+Cent(?:er|re))\b|大学|学院|研究所|研究院|实验室|研究中心|科学院)",
     CaseInsensitive},
    // A title that names rules, a policy or terms.
    {Id::policyTitleLatin, "detect.policyTitleLatin",
     uR"(\b(?:Polic(?:y|ies)|Terms|Conditions|Guidelines?|Rules|Regulations?|Procedures?|Handbook|Manual|FAQ|Fee\s+Schedule|Pricing|Tariffs?)\b)",
     CaseInsensitive},
    {Id::policyTitleChinese, "detect.policyTitleChinese",
     uR"((?:办法|制度|规定|条例|细则|政策|须知|守则|指南|规范|流程|手册|章程|收费标准)$)", NoOptions},
    // Words by which a title names what the document is; grouped by first letter, as the
    // engine tries alternatives one by one.
    {Id::titleWordLatin, "structure.titleWordLatin",
     uR"(\b(?:R(?:eport|egulations?|ules|eceipt|esume)|N(?:otes|otice|ewsletter)|A(?:nnouncement|genda|greement|pplication)|P(?:olic(?:y|ies)|roposal|lan|rocedures?|resentation)|G(?:uidelines?|uide)|M(?:anual|inutes|emo(?:randum)?)|Handbook|S(?:ummary|pecifications?|tatement|chedule|yllabus)|Overview|I(?:nstructions|nvoice|tinerary)|T(?:erms|raining|utorial)|C(?:onditions|ourse|hecklist|ontract|onfirmation|ertificate|atalog(?:ue)?|urriculum\s+Vitae)|FAQ|L(?:ecture|etter)|B(?:udget|rochure)|White\s*Paper|Datasheet)s?\b)",
     CaseInsensitive},
    {Id::titleWordChinese, "structure.titleWordChinese",
     uR"((?:通知书?|公告|通告|公示|报告|总结|计划|方案|办法|制度|规定|条例|细则|政策|须知|守则|指南|规范|流程|手册|章程|说明书?|讲义|课件|笔记|纪要|申请[书表]|(?:协议|合同)书?|承诺书|委托书|授权书|邀请函|发票|账单|确认单|意见|决定|标准|清单|简历|简介|教程|问答)$)",
     NoOptions},
    {Id::noticeTitleLatin, "structure.noticeTitleLatin",
     uR"(\b(?:Notice|Announcement|Circular|Important\s+(?:Information|Update)|Changes\s+to|Updates?\s+to)\b)",
     CaseInsensitive},
    {Id::noticeTitleChinese, "structure.noticeTitleChinese",
     uR"((?:通知书?|公告|通告|公示|告知书|声明|启事|通报)$)", NoOptions},
    // Training, lecture and course notes, and guides on how to do something. "Notes" only
    // in the plural: a credit note or a delivery note is a document of its own kind.
    {Id::notesTitleLatin, "structure.notesTitleLatin",
     uR"(\b(?:Training|Lectures?|Course|Tutorial|Workshop|Module|Lesson|Notes|How\s+to|Handout|Slides|Primer|Explained|FAQ)\b)",
     CaseInsensitive},
    {Id::notesTitleChinese, "structure.notesTitleChinese",
     uR"((?:讲义|课件|笔记|培训|教程|指南|解读|问答|常见问题|入门|教案|心得|攻略|学习材料|培训材料)$)",
     NoOptions},
    // A title that names a guide, a how-to or a template: what it explains is not what it is.
    {Id::guideTitleLatin, "structure.guideTitleLatin",
     uR"(\b(?:How\s+to|Guide|Templates?|Samples?|Examples?|Tips|Step[- ]by[- ]Step|What\s+(?:is|are)\s+an?|Walkthrough|Best\s+Practices)\b)",
     CaseInsensitive},
    {Id::guideTitleChinese, "structure.guideTitleChinese",
     uR"(^(?:如何|怎么|怎样)|模板|范本|样本|样例|示例|范例|填写说明|填写指南|写法|怎么写|教程|攻略)", NoOptions},
    // What instructions say to their reader: "how to", "Step 2", "make sure", "click", 第二步,
    // 注意事项. Each distinct phrase counts once.
    {Id::instructionLatin, "structure.instructionLatin",
     uR"(\b(?:how\s+to|step\s+(?:[0-9]+|one|two|three)|step[- ]by[- ]step|make\s+sure|be\s+sure\s+to|here(?:'s|\s+is)\s+how|in\s+this\s+(?:article|guide|post|tutorial)|learn\s+(?:how|more)|click|go\s+to|download\s+(?:our|a|the)|don'?t\s+forget|tips?(?=\s*:)|you(?:'ll)?\s+(?:should|can|need\s+to|will\s+need))\b)",
     CaseInsensitive},
    {Id::instructionChinese, "structure.instructionChinese",
     uR"(如何|怎么|怎样|第[一二三四五六七八九十0-9]步|步骤|注意事项|点击|进入|登录|填写|核对|建议您|需要注意)", NoOptions},
    // A template's blanks: "[Client Name]", "<Company Name>", "{{date}}", "MM/DD/YYYY",
    // "Lorem ipsum". A line to sign on is no blank of a template.
    {Id::templatePlaceholder, "structure.templatePlaceholder",
     uR"(\[[A-Za-z\u4e00-\u9fa5][^\[\]\n]{0,40}\]|<[A-Z][A-Za-z ]{2,30}>|\{\{[^{}\n]{1,30}\}\}|\b(?:MM/DD/YYYY|DD/MM/YYYY|YYYY-MM-DD)\b|\bLorem\s+ipsum\b)",
     CaseInsensitive},
    // A letter's salutation (or a circular's "各部门："), and its closing.
    {Id::letterSalutation, "structure.letterSalutation",
     uR"((?m)^[ \t]*(?:Dear[ \t]+[A-Z][^\n]{0,40}|尊敬的[^\n]{1,20}[：:,，]|亲爱的[^\n]{1,20}[：:,，]|各部门[：:]|各位[^\n]{0,10}[：:])[ \t]*$)",
     NoOptions},
    {Id::letterClosing, "structure.letterClosing",
     uR"((?m)^[ \t]*(?:Sincerely|Yours[ \t]+(?:sincerely|faithfully|truly)|(?:Kind|Best|Warm)[ \t]+regards|Regards|此致|特此(?:通知|公告|函告|说明)))",
     CaseInsensitive},
    // A letterhead: a line that ends in a company's legal form or names an institution.
    {Id::letterheadLine, "structure.letterheadLine",
     uR"((?:\b(?:Inc|LLC|Ltd|Limited|Corp|Corporation|Co|Company|GmbH|PLC|LLP|AG|Bank|Bancorp|Credit\s+Union|University|College|Institute|Group|Holdings)\.?|有限公司|公司|银行|大学|学院|研究院|研究所|医院|中心|集团|委员会|政府|协会)$)",
     NoOptions},
    // A title line that goes on in the next line: it ends in a word that needs one after it.
    {Id::titleContinues, "structure.titleContinues",
     uR"((?:\b(?:of|for|the|and|to|in|on|a|an|with|by|at|from|or|&)|[:–—-]|的|和|与|及|关于)$)",
     CaseInsensitive},
    // A bracketed note after a title: "（2023年修订）", "(Rev. 3)", "[Draft]". Started only
    // where no blank precedes, so a run of blanks is not tried from each of its blanks.
    {Id::trailingNote, "structure.trailingNote",
     uR"((?<![ \t])[ \t]*[（(\[【][^（()）\[\]【】\n]{1,24}[）)\]】][ \t]*$)", NoOptions},
    // "Abstract" or 摘要 heading its paragraph.
    {Id::abstractHeading, "structure.abstractHeading",
     uR"((?m)^[ \t]*(?:Abstract|ABSTRACT|摘[ \t]*要)(?![A-Za-z]))", NoOptions},
    // Who a payment went to: the merchant, the payee, the other account's holder.
    {Id::paymentPayee, "slot.paymentPayee",
     uR"((?:商户名称|商户全称|收款方|收款人|收款单位|对方户名|\bPaid[ \t]+to\b|\bPayee\b|\bRecipient\b)(?:名称)?[ \t]*[:：]?[ \t]*([^\n]{2,40}))",
     CaseInsensitive},
    // A hotel named by its label, or alone on a line.
    {Id::hotelLabelled, "slot.hotelLabelled",
     uR"((?:酒店名称|宾馆名称|酒店|\bHotel[ \t]+Name\b|\bProperty(?:[ \t]+Name)?\b)[ \t]*[:：][ \t]*([^\n]{2,40}))",
     CaseInsensitive},
    {Id::hotelLine, "slot.hotelLine",
     uR"((?m)^[ \t]*((?:[A-Z][A-Za-z'’&-]*[ \t]+){1,4}(?:Hotel|Inn|Resort|Lodge|Suites|Hostel)(?:[ \t]+[A-Z][A-Za-z'’&-]*){0,2}|[\u4e00-\u9fa5]{2,16}(?:酒店|宾馆|饭店|国宾馆|客栈|民宿|度假村))[ \t]*$)",
     NoOptions},
    // What a paper's first page prints above its title: the journal, the proceedings, a
    // preprint or licence note, an address.
    {Id::paperHeaderLine, "slot.paperHeaderLine",
     uR"(\b(?:Proceedings|Journal|Vol\.|Volume|Conference|Symposium|Workshop|Preprint|arXiv|doi|ISSN|ISBN|Copyright|Licen[cs]e|Accepted|Submitted|Published)\b|https?://|@|学报|期刊|第[0-9]+卷|第[0-9]+期|文章编号|中图分类号)",
     CaseInsensitive},
    // One author's name as a paper prints it: "Anna Keltrow", "A. Keltrow", "Li Wei1,2*".
    {Id::authorNameLatin, "slot.authorNameLatin",
     uR"(^(?:[A-Z][a-z'’-]+|[A-Z]\.)(?:[ \t]+(?:[A-Z]\.|[A-Z][a-z'’-]+)){0,2}[ \t]+([A-Z][A-Za-z'’-]+)[0-9,*†‡ \t]*$)",
     NoOptions},
    {Id::authorNameChinese, "slot.authorNameChinese", uR"(^([\u4e00-\u9fa5]{2,4})[0-9,*†‡ \t]*$)", NoOptions},
    // Numbered clauses: 第三条, "Article 4", "Section 2".
    {Id::contractClauses, "detect.contractClauses",
     uR"(第[一二三四五六七八九十百0-9]{1,4}条|(?m)^[ \t]*(?:Article|Section|Clause)[ \t]+[0-9IVX]{1,4}\b)",
     CaseInsensitive},
    {Id::contractTitleBrackets, "detect.contractTitleBrackets", uR"(《([^》]{2,30})》)",
     CaseInsensitive},
    {Id::labelLine, "detect.labelLine", uR"(^[^:：\n]{1,16}[:：][ \t]*\S)", NoOptions},
    // A money figure: a currency sign or code beside digits, or a number with two decimals.
    {Id::moneyFigure, "detect.moneyFigure",
     uR"([¥￥$€£]\s?[0-9]|\b(?:USD|CNY|RMB|EUR|GBP|HKD|JPY|MYR|RM)\s?[0-9]|[0-9]\s?(?:元|USD|CNY|RMB|EUR|GBP)|(?<![0-9])[0-9]+[.,][0-9]{2}(?![0-9]))",
     NoOptions},
    // The lines of a till receipt: a subtotal, and a total.
    {Id::tillSubtotal, "detect.tillSubtotal", uR"(\bSub-?\s?total\b|小计)", CaseInsensitive},
    {Id::tillTotal, "detect.tillTotal", uR"(\b(?:Total|Balance\s+Due)\b|合计|总计|实收|应收)",
     CaseInsensitive},
    // What else a shop's till prints: the cash handed over and the change (short lines,
    // however wide the gap that a recognition keeping the columns leaves before a figure),
    // the cashier, the sales tax, the rounding, its own title ("Cash Bill", "Cash Sale",
    // "Tax Invoice" as recognition often runs it together).
    {Id::tillTender, "detect.tillTender", uR"((?m)^[ \t]*(?:Cash|Tender(?:ed)?)\b(?:[ \t]*\S){0,30}[ \t]*$)",
     CaseInsensitive},
    {Id::tillChange, "detect.tillChange", uR"((?m)^[ \t]*Change(?:\s+Due)?\b(?:[ \t]*\S){0,30}[ \t]*$)",
     CaseInsensitive},
    {Id::tillMarks, "detect.tillMarks",
     uR"(\b(?:Cashier|Rounding(?:\s+Adj\w*)?|GST|SST|VAT|Cash\s*(?:Bill|Sale)|Tax\s*Invoice|Qty|Item\s+Count)\b)",
     CaseInsensitive},
    {Id::balanceWord, "detect.balanceWord", uR"(\bbalance\b)", CaseInsensitive},
    // "1 Introduction", "I. INTRODUCTION": a section heading on a line of its own.
    {Id::introductionHeading, "detect.introductionHeading",
     uR"((?m)^[ \t]*(?:[0-9IV]{1,3}\.?[ \t]+)?Introduction[ \t]*$)", CaseInsensitive},
    // A label a model may put before its answer: "标题：…", "Title: …".
    {Id::answerLabel, "detect.answerLabel",
     uR"(^(?:标题|题目|主题|名称|销售方|公司|作者|Title|Topic|Name|Seller|Answer)\s*[:：]\s*)",
     CaseInsensitive},
    // An IBAN ("DE89 3704 0044 0532 0130 00"), or a run of eight digits or more that
    // blanks, dashes or a card's masking stars may split ("6222 0212 3456 7890",
    // "6222****7890"). Only the start of a run is tried.
    {Id::accountNumber, "private.accountNumber",
     uR"((?<![0-9A-Za-z*])(?:[A-Z]{2}[0-9]{2}(?:[ ]?[0-9A-Z]{4}){2,7}(?:[ ]?[0-9A-Z]{1,4})?(?![0-9A-Za-z])|[0-9](?:[ -]?[0-9*]){7,}(?![0-9])))",
     NoOptions},
    // The number after the label of an account, a card, a staff, member or customer number,
    // or an identity document: group 1.
    {Id::labelledPrivateNumber, "private.labelledNumber",
     uR"((?:\b(?:Account|A/C|Acct|IBAN|Card|Employee|Emp|Staff|Member(?:ship)?|Customer|Personnel|Payroll|Client|SSN|Social\s+Security|National\s+Insurance|NI|Passport|ID|Sort\s+Code)\b|账号|帐号|卡号|账户|工号|员工编号|员工号|职工号|会员号|会员卡号|客户号|身份证号|证件号码?|社保号)[ \t]*(?:No\.?|Number|Num\.?|Code|ID|#|号码?)?[ \t]*[:：#.]?[ \t]*([A-Z]{0,4}[0-9][0-9A-Z* -]{3,30}[0-9A-Z*]))",
     CaseInsensitive},
};

constexpr bool tableInIdOrder()
{
    if (std::size(fixedTable) != static_cast<size_t>(Id::count))
        return false;
    for (size_t i = 0; i < std::size(fixedTable); ++i) {
        if (static_cast<size_t>(fixedTable[i].id) != i)
            return false;
    }
    return true;
}
static_assert(tableInIdOrder(), "one table row per pattern id, in id order");

// English month names; the first three letters are the key of the month. Names that share
// a first letter share one branch: the engine tries alternatives one by one.
constexpr char16_t monthName[] =
    uR"((?:J(?:an(?:uary)?|une?|uly?)|Feb(?:ruary)?|Ma(?:r(?:ch)?|y)|A(?:pr(?:il)?|ug(?:ust)?)|Sept?(?:ember)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?))";

// The name of an institution: up to five capitalised words (with "of", "the", "and", "&"
// or "+" between them), the tail word, up to two capitalised words after it. Group 1. The
// runs of blanks around an optional comma after the tail are taken whole (capitals or a
// comma follow them), which spares a search from trying every split of a long run.
QString institutionCore(const QString &tail)
{
    const QString word = QString::fromUtf16(u"[A-Z][" NAME_WORD_CHARS u"]*");
    return QStringLiteral("(") + word + QStringLiteral(R"((?:[ \t]+(?:of|the|and|&|\+|)") + word
           + QStringLiteral(R"()){0,4}(?:[ \t]*,)?[ \t]+(?i:)") + tail
           + QStringLiteral(R"()\b(?:(?>[ \t]*),?(?>[ \t]*))") + word + QStringLiteral(R"(){0,2}\.?))");
}

struct WordList
{
    const char *name;
    QStringList entries;
};

// In the order of Words.
const std::array<WordList, static_cast<size_t>(Words::count)> &wordLists()
{
    static const std::array<WordList, static_cast<size_t>(Words::count)> lists{{
        {"idTitle",
         {R"(Driver'?s?\s+Licen[sc]e)", R"(Driving\s+Licen[sc]e)", R"(Social\s+Security)",
          R"(Identity\s+Card)", R"(Residence\s+Permit)", R"(Green\s+Card)"}},
        {"idField",
         {R"(Date\s+of\s+Issue)", R"(Place\s+of\s+Birth)", R"(Given\s+Names?)", "Surname",
          R"(Issuing\s+Authority)", R"(Expiration\s+Date)", R"(Licen[sc]e\s+(?:No|Number))",
          R"(Class\s+(?:No|Number))", "DOB"}},
        {"invoice",
         {R"(Bill\s+To)", R"(Billed\s+To)", R"(Sold\s+By)", R"(Invoice\s+(?:No|Number|ID|Date|Total))",
          R"(Tax\s+Invoice)", R"(Sales\s+Receipt)", R"(Purchase\s+Receipt)",
          R"(Order\s+Confirmation)", R"(Receipt\s+(?:No|Number))", R"(Remit\s+To)",
          R"(Amount\s+Due)"}},
        {"receipt", {"Receipt"}},
        {"payment",
         {R"(Payment\s+(?:Confirmation|Received|Successful|Sent|Complete))",
          R"(Transaction\s+(?:Complete|Completed|Successful))", "Charged", "Refunded?",
          R"(Receipt\s+of\s+Payment)", R"(Successfully\s+paid)"}},
        {"statement",
         {R"(Billing\s+Statement)", R"(Account\s+Summary)", R"(Statement\s+Period)",
          R"(Statement\s+of\s+Account)", R"(Closing\s+Balance)", R"(Opening\s+Balance)",
          R"(Beginning\s+Balance)", R"(Ending\s+Balance)", R"(Available\s+Credit)",
          R"(Minimum\s+Payment\s+Due)", R"(Previous\s+Balance)"}},
        {"contractTitle",
         {R"(Non-?Disclosure(?:\s+Agreement)?)", "NDA", R"(Terms\s+and\s+Conditions)",
          R"(Terms\s+of\s+Service)", R"(Master\s+Services?\s+Agreement)",
          R"(Services?\s+Agreement)", R"(Letter\s+of\s+Intent)",
          R"(Memorandum\s+of\s+Understanding)", R"(Statement\s+of\s+Work)"}},
        {"contractBody",
         {R"(Effective\s+Date)", "Whereas", R"(IN\s+WITNESS\s+WHEREOF)", R"(by\s+and\s+between)",
          R"(hereby\s+agrees?)", R"(Governing\s+Law)", R"(Confidential\s+Information)",
          "Signature", R"(Signed\s+by)", R"(Disclosing\s+Party)", R"(Receiving\s+Party)"}},
        {"travel",
         {"Flights?", "E-?ticket", R"(Boarding\s+Pass)", "Departure", "Arrival",
          R"(Booking\s+(?:Confirmation|Reference))", R"(Hotel\s+Confirmation)",
          R"(Confirmation\s+(?:No|Number|Code))", "PNR", "Passenger", "Check-?out"}},
        {"paperKeywords", {"Keywords", R"(Key\s+words)", R"(Index\s+Terms)"}},
        {"contractTitleLine",
         {"NDA", R"(Terms\s+and\s+Conditions)", R"(Memorandum\s+of\s+Understanding)",
          R"(Letter\s+of\s+Intent)", R"(Statement\s+of\s+Work)"}},
        {"contractBinding",
         {"Whereas", R"(IN\s+WITNESS\s+WHEREOF)", R"(by\s+and\s+between)",
          R"(Disclosing\s+Party)", R"(Receiving\s+Party)"}},
        {"invoiceStrong",
         {R"(Bill\s+To)", R"(Billed\s+To)", R"(Sold\s+By)", R"(Invoice\s+(?:No|Number|ID|Date|Total))",
          R"(Tax\s+Invoice)", R"(Sales\s+Receipt)", R"(Purchase\s+Receipt)",
          R"(Receipt\s+(?:No|Number))", R"(Remit\s+To)"}},
        {"paymentStrong",
         {R"(Payment\s+(?:Confirmation|Received|Successful|Sent|Complete))",
          R"(Transaction\s+(?:Complete|Completed|Successful))", R"(Receipt\s+of\s+Payment)",
          R"(Successfully\s+paid)"}},
        {"payslipTitle",
         {R"(Pay\s*slips?)", R"(Pay\s*stubs?)", R"(Salary\s+(?:Slip|Statement))",
          R"(Earnings\s+Statement)", R"(Pay\s+Advice)", R"(Remuneration\s+Statement)",
          R"(Wage\s+Slip)"}},
        {"payslipField",
         {R"(Net\s+(?:Pay|Salary))", R"(Gross\s+(?:Pay|Salary|Earnings))",
          R"(Basic\s+(?:Salary|Pay))", R"(Take[- ]Home\s+Pay)", "Deductions",
          R"(Total\s+Earnings)", R"(Income\s+Tax)", R"(National\s+Insurance)", R"(Pay\s+Period)",
          R"(Pay\s+Date)", R"(Year\s+to\s+Date)", "YTD", "Overtime"}},
    }};
    return lists;
}

} // namespace

const QStringList &words(Words list)
{
    return wordLists()[static_cast<size_t>(list)].entries;
}

const Rx::Pattern &wordPattern(Words list)
{
    static const auto patterns = [] {
        std::array<std::unique_ptr<const Rx::Pattern>, static_cast<size_t>(Words::count)> compiled;
        for (size_t i = 0; i < compiled.size(); ++i)
            compiled[i] = std::make_unique<const Rx::Pattern>(Rx::wordPattern(wordLists()[i].entries),
                                                              Rx::CaseInsensitive);
        return compiled;
    }();
    return *patterns[static_cast<size_t>(list)];
}

const Rx::Pattern &get(Id id)
{
    static const auto patterns = [] {
        std::array<std::unique_ptr<const Rx::Pattern>, static_cast<size_t>(Id::count)> list;
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = std::make_unique<const Rx::Pattern>(QString::fromUtf16(fixedTable[i].source),
                                                          fixedTable[i].options);
        return list;
    }();
    return *patterns[static_cast<size_t>(id)];
}

QString anchorPrefix(const QString &anchor)
{
    // Up to ten non-digits, or a few signs and a weekday of any length ("Date: Wednesday, ").
    return anchor
           + QStringLiteral(R"((?:[^0-9]{0,10}|[^0-9A-Za-z]{0,4}(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]{0,6}\.?,?[ \t]*))");
}

QString isoDate(const QString &prefix)
{
    // Never cut out of a longer run of digits: "2024-03-1187" is a number, not a date.
    return prefix + QStringLiteral(R"((?<![0-9])(20\d{2})[-/.年](\d{1,2})[-/.月](\d{1,2})(?![0-9]))");
}

QString monthNameDate(const QString &prefix)
{
    // Groups 1-3: month, day, year of "March 5, 2024"; groups 4-6: day, month, year of
    // "5 March 2024"; groups 7-9 the airline form "12MAR24". Between day and year: spaces around a comma, or spaces alone (the
    // same texts as "\s*(?:,\s*|\s+)", without trying every split of a run of spaces).
    const QString m = QString::fromUtf16(monthName);
    // Every form begins at a word boundary, tested once for all three.
    return prefix + QStringLiteral(R"(\b(?:()") + m
           + QStringLiteral(R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?:\s*,\s*|\s+)(\d{4}|\d{2}))")
           + QStringLiteral(R"(|(\d{1,2})(?:st|nd|rd|th)?\s+()") + m
           // Recognition glues a four-digit year to the month ("27 Mar2018").
           + QStringLiteral(R"()\.?,?(?:\s+|(?=\d{4}))(\d{4}|\d{2}))")
           // Groups 7-9: day, month, year of the airline form "12MAR24".
           + QStringLiteral(R"(|(\d{1,2})(J(?:AN|UN|UL)|FEB|MA(?:R|Y)|A(?:PR|UG)|SEP|OCT|NOV|DEC)(\d{4}|\d{2})(?![A-Za-z]))")
           + QStringLiteral(R"()(?![0-9]))");
}

QString monthNameYear(const QString &prefix)
{
    return prefix + QStringLiteral(R"(\b()") + QString::fromUtf16(monthName)
           + QStringLiteral(R"()\.?,?[ \t]+(20[0-9]{2})(?![0-9]))");
}

QString numericDate(const QString &prefix)
{
    // Never cut out of a code of letters and digits ("HD03-04-06" is an item's code); a
    // label glued to a date with its whole year ("Date28/12/2017") is recognition's doing.
    return prefix + QStringLiteral(R"((?<![0-9])(?!(?<=[A-Za-z])\d{1,2}[-/.]\d{1,2}[-/.]\d{2}(?![0-9])))"
                                   R"((\d{1,2})([-/.])(\d{1,2})\2(\d{4}|\d{2})(?![0-9]))");
}

QString excludedDateLabels()
{
    // The look-ahead lets the alternatives be tried only where one of their first
    // characters stands or a line begins.
    return QStringLiteral(
        R"((?=[DPBVES到最还截付打预有出起开]|(?m:^))(?:\b(?:Due\s+Date|Date\s+Due|Payment\s+Due(?:\s+Date)?|Due(?:\s+(?:on|by))?|Pay\s+by|)"
        R"(Booked(?:\s+on)?|Booking\s+Date|Date\s+of\s+Booking|Printed(?:\s+on)?|Print\s+Date|)"
        R"(Date\s+Printed|Date\s+Received|Paid\s+(?:until|through|thru)|Valid\s+(?:until|through|thru|to)|)"
        R"(Expir(?:es|y\s+Date|y|ation\s+Date)|Date\s+of\s+Expiry|Date\s+of\s+Birth|Birth\s*Date|DOB|)"
        R"(Born(?:\s+on)?|Start\s+Date|Period\s+Start)\b|(?m:^[ \t]*Received[ \t]*$)|)"
        R"(到期还款日|最后还款日|还款日|到期日|截止日期|付款期限|打印日期|打印时间|预订日期|预订时间|)"
        R"(有效期至|有效期限|有效期|出生日期|出生|起始日期|开始日期))");
}

QString dateRangeSeparator()
{
    // A Chinese date's closing 日 stands before the separator: "2024年01月20日至…".
    return QStringLiteral(R"(^[日号]?[ \t]*(?:-|–|—|~|～|至|到|(?i:to|through|thru|until))[ \t]*$)");
}

QString yearMonth(const QString &anchor)
{
    // anchorPrefix() with its runs taken whole where a digit must follow them: giving back
    // a non-digit or a letter of the weekday's tail never lets the year begin, so a run of
    // non-digits is read once from each start instead of once per length. The weekday is
    // only tried where a run of signs ends at one of its first letters.
    // Nor is a month cut out of a longer run: "2024-03-1187" holds none.
    const QString yearAndMonth = QStringLiteral(R"((?<![0-9])(20\d{2})[-/.年](\d{1,2})[-/.月](?![0-9]{3}))");
    // Without an anchor, what stands before the year changes only where a match begins:
    // each match's year is the first digit the prefix reaches, so the year and month of
    // every match are those of the bare form, which is not tried from ten places per year.
    if (anchor.isEmpty())
        return yearAndMonth;
    return anchor
           + QStringLiteral(R"((?:[^0-9]{0,10}+|(?=[^0-9A-Za-z]{0,4}[MTWFSſ])[^0-9A-Za-z]{0,4}(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]{0,6}+\.?,?[ \t]*+))")
           + yearAndMonth;
}

QString lineAfterAnchor(const QString &anchor)
{
    return QStringLiteral(R"(\b)") + anchor
           + QStringLiteral(R"(\b\s*[:：]?[ \t]*\r?\n?[ \t]*([^\n\r]{2,80}))");
}

QString institutionOnLine(const QString &tail)
{
    return QStringLiteral(R"(^[ \t]*)") + institutionCore(tail) + QStringLiteral(R"([ \t]*$)");
}

QString institutionAnywhere(const QString &tail)
{
    return QStringLiteral(R"(\b)") + institutionCore(tail);
}

const QStringList &buyerAnchors()
{
    static const QStringList anchors = NameClues::partyLabels(NameClues::Role::addressee);
    return anchors;
}

const QStringList &sellerAnchors()
{
    static const QStringList anchors = NameClues::partyLabels(NameClues::Role::sender);
    return anchors;
}

QString bankTail()
{
    return QStringLiteral(
        R"((?:Bank|Bancorp|N\.A|National[ \t]+Association|Credit[ \t]+Union|F\.S\.B|Building[ \t]+Society|Trust[ \t]+Company))");
}

QString travelTail()
{
    return QStringLiteral(
        R"((?:Airlines?|Airways?|Air[ \t]+Lines?|Hotels?|Inn|Suites?|Resorts?|Lodge|Hostel|Railways?|Cruises?))");
}

namespace {

bool isAsciiAlnum(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isNameWordChar(QChar c)
{
    return isAsciiAlnum(c) || QStringView(u"&'’.-").contains(c);
}

} // namespace

QString legalForm()
{
    return QString::fromUtf16(LEGAL_FORM);
}

QStringList capitalisedMatches(const Rx::Pattern &pattern, const QString &text, int group,
                               const QString &tail, bool *hitLimit)
{
    static const Rx::Pattern boundary(QStringLiteral(R"(\b)"), Rx::NoOptions);
    QStringList found;
    Rx::Matcher match(pattern, text);
    Rx::Matcher atBoundary(boundary, text);
    // Searched ignoring case, which finds every place a case-sensitive tail matches too.
    std::optional<Rx::Matcher> tailMatch;
    if (!tail.isEmpty())
        tailMatch.emplace(*Rx::compiled(tail, Rx::CaseInsensitive), text);
    qsizetype tailAt = -1; // where the first tail at or after the last start begins
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (from < n) {
        // A match starts at a capital letter after a word boundary, never after an ASCII
        // letter or digit.
        qsizetype start = from;
        while (start < n
               && !(text[start] >= u'A' && text[start] <= u'Z'
                    && (start == 0 || !isAsciiAlnum(text[start - 1]))))
            ++start;
        if (start >= n)
            break;
        if (tailMatch) {
            if (tailAt < start) {
                if (!tailMatch->findFrom(start))
                    break; // no tail from here on: no match either
                tailAt = tailMatch->start();
            }
            // What a match holds before its tail; the letters case folding adds
            // (long s, Kelvin sign) may stand in a tail.
            qsizetype reach = start;
            while (reach < tailAt
                   && (isNameWordChar(text[reach]) || text[reach].isSpace()
                       || QStringView(u",+ſ\u212A").contains(text[reach])))
                ++reach;
            if (reach < tailAt) {
                from = reach + 1; // every start before `reach` is cut off from the tail too
                continue;
            }
        }
        if (!atBoundary.matchAt(start)) {
            from = start + 1;
            continue;
        }
        if (match.matchAt(start)) {
            if (auto value = match.group(group))
                found << *value;
            from = std::max(match.end(), start + 1);
            continue;
        }
        if (match.hitLimit())
            break;
        // Every later start in this run fails the same way.
        from = start;
        while (from < n && isNameWordChar(text[from]))
            ++from;
    }
    if (hitLimit)
        *hitLimit = match.hitLimit();
    return found;
}

namespace {

bool isIdeograph(QChar c)
{
    return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fa5;
}

// A character of the name's class, and the two that case folding adds to its letters
// (long s, Kelvin sign): more is harmless, it only widens the starts tried.
bool isNameChar(QChar c)
{
    return isIdeograph(c) || isAsciiAlnum(c) || QStringView(u"（）()·&ſ\u212A").contains(c);
}

// The search of namesBeforeTaxNumber(), namesWithOrgWord(), routesWithArrow() and
// cjkRoutes(): the pattern is tried at chosen starts only, in the order a plain search
// reaches them, so the matches are the ones it finds.
class ChosenStarts
{
public:
    // `group` is the group found() gives; with a negative one every match's groups are kept
    // for matches() instead. With a `limit` that is not negative, the search ends after that
    // many matches.
    ChosenStarts(Id id, const QString &text, int group, qsizetype limit = -1)
        : m_match(get(id), text), m_group(group), m_limit(limit)
    {
    }

    // Tries the starts from `first` to `last` not tried yet; `next(start)` gives the first
    // start at or after `start` worth trying. False once the search hit its step limit or
    // found its limit of matches: nothing further is to be tried.
    template <typename Next>
    bool tryStarts(qsizetype first, qsizetype last, Next next)
    {
        for (qsizetype start = next(std::max(first, triedUpTo())); start <= last; start = next(start + 1)) {
            if (m_match.matchAt(start)) {
                if (m_group < 0)
                    m_matches << m_match.groups();
                else if (auto value = m_match.group(m_group))
                    m_found << *value;
                if (m_limit >= 0 && m_found.size() + m_matches.size() >= m_limit)
                    return false;
                m_from = std::max(m_match.end(), start + 1);
                start = m_from - 1;
            } else if (m_match.hitLimit()) {
                return false;
            }
        }
        m_tried = std::max(m_tried, last + 1);
        return true;
    }

    // The starts before this one were tried, or lie inside a match.
    qsizetype triedUpTo() const { return std::max(m_from, m_tried); }

    QStringList found(bool *hitLimit) const
    {
        if (hitLimit)
            *hitLimit = m_match.hitLimit();
        return m_found;
    }
    QList<QStringList> matches(bool *hitLimit) const
    {
        if (hitLimit)
            *hitLimit = m_match.hitLimit();
        return m_matches;
    }

private:
    Rx::Matcher m_match;
    int m_group;
    qsizetype m_limit;
    QStringList m_found;
    QList<QStringList> m_matches;
    qsizetype m_from = 0;  // the end of the last match
    qsizetype m_tried = 0; // the starts before this one were tried
};

} // namespace

QStringList namesBeforeTaxNumber(const QString &text, int group, bool *hitLimit)
{
    // The longest name the pattern takes, and the labels a match ends in.
    constexpr qsizetype longestName = 40;
    static const QString labels[] = {QStringLiteral("统一社会信用代码"), QStringLiteral("纳税人识别号")};
    ChosenStarts search(Id::nameBeforeTaxNumber, text, group);
    qsizetype searchFrom = 0;
    // Where each label occurs next; a label is looked for again only once passed, so a
    // label the text lacks is looked for once, not after every occurrence of the other.
    qsizetype nextAt[std::size(labels)];
    for (size_t i = 0; i < std::size(labels); ++i)
        nextAt[i] = text.indexOf(labels[i]);
    while (true) {
        // The next label.
        qsizetype label = -1;
        for (size_t i = 0; i < std::size(labels); ++i) {
            if (nextAt[i] >= 0 && nextAt[i] < searchFrom)
                nextAt[i] = text.indexOf(labels[i], searchFrom);
            if (nextAt[i] >= 0 && (label < 0 || nextAt[i] < label))
                label = nextAt[i];
        }
        if (label < 0)
            break;
        searchFrom = label + 1;
        // The name ends where the blanks before the label begin (QChar::isSpace() takes in
        // every blank the pattern's \\s does), and runs back over characters of its class.
        qsizetype nameEnd = label;
        while (nameEnd > 0 && text[nameEnd - 1].isSpace())
            --nameEnd;
        qsizetype runStart = nameEnd;
        while (runStart > 0 && nameEnd - runStart < longestName && isNameChar(text[runStart - 1]))
            --runStart;
        // A name begins with an ideograph.
        const auto nextIdeograph = [&](qsizetype start) {
            while (start < label && !isIdeograph(text[start]))
                ++start;
            return start;
        };
        if (!search.tryStarts(runStart, label - 1, nextIdeograph))
            break;
    }
    return search.found(hitLimit);
}

namespace {

// The organisation words, as the pattern lists them.
const QStringList &orgWords()
{
    static const QStringList words = [] {
        QString alternation = QString::fromUtf16(ORG_WORDS);
        alternation = alternation.mid(3).chopped(1); // drop "(?:" and ")"
        return alternation.split(u'|');
    }();
    return words;
}

// The first position at or after `from` where an organisation word begins, or -1.
qsizetype nextOrgWord(const QString &text, qsizetype from)
{
    const QStringView view(text);
    for (qsizetype at = from; at < view.size(); ++at) {
        if (!isIdeograph(view[at]))
            continue; // every organisation word is written in ideographs
        for (const QString &word : orgWords()) {
            if (word[0] == view[at] && view.mid(at).startsWith(word))
                return at;
        }
    }
    return -1;
}

} // namespace

QStringList namesWithOrgWord(const QString &text, int group, bool *hitLimit)
{
    // The name before the organisation word is 2 to 30 characters long.
    constexpr qsizetype shortestName = 2;
    constexpr qsizetype longestName = 30;
    // The pattern's look-ahead: no match starts where more than 36 ideographs follow.
    constexpr qsizetype longestIdeographRun = 36;
    ChosenStarts search(Id::nameWithOrgWord, text, group);
    qsizetype ideographsEnd = 0; // where the run of ideographs of the last start ends
    const auto passesLookAhead = [&](qsizetype start) {
        if (start >= ideographsEnd) {
            ideographsEnd = start;
            while (ideographsEnd < text.size() && isIdeograph(text[ideographsEnd]))
                ++ideographsEnd;
        }
        return std::max(start, ideographsEnd - longestIdeographRun);
    };
    for (qsizetype word = nextOrgWord(text, 0); word >= 0; word = nextOrgWord(text, word + 1)) {
        // A match that takes this word starts in the run of name characters before it.
        qsizetype runStart = word;
        while (runStart > search.triedUpTo() && word - runStart < longestName
               && isNameChar(text[runStart - 1]))
            --runStart;
        if (!search.tryStarts(runStart, word - shortestName, passesLookAhead))
            break;
    }
    return search.found(hitLimit);
}

namespace {

// The characters of a place's words, and what may stand before a place's first capital.
bool isPlaceWordChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || QStringView(u".'-").contains(c);
}

// Whether an arrow ("→", "⇒", "⟶", "->") begins at `at`.
bool isArrowAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    return c == u'\u2192' || c == u'\u21D2' || c == u'\u27F6'
           || (c == u'-' && at + 1 < text.size() && text[at + 1] == u'>');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QList<QStringList> routesWithArrow(const QString &text, qsizetype limit, bool *hitLimit)
{
    // Before its arrow a match holds at most four words and an airport code, with blanks
    // between: five runs of non-blank characters.
    constexpr int mostRunsBeforeArrow = 5;
    ChosenStarts search(Id::routeLatinArrow, text, -1, limit);
    const QStringView view(text);
    const auto isPlaceChar = [](QChar c) { return isPlaceWordChar(c) || c == u'(' || c == u')'; };
    for (qsizetype arrow = 0; arrow < view.size(); ++arrow) {
        if (!isArrowAt(view, arrow))
            continue;
        qsizetype first = arrow;
        for (int runs = 0; first > search.triedUpTo();) {
            if (isBlank(view[first - 1])) {
                --first;
            } else if (isPlaceChar(view[first - 1]) && runs++ < mostRunsBeforeArrow) {
                while (first > search.triedUpTo() && isPlaceChar(view[first - 1]))
                    --first;
            } else {
                break;
            }
        }
        // A place begins with a capital that no word character stands before.
        const auto nextCapital = [&](qsizetype start) {
            while (start < arrow
                   && !(view[start] >= u'A' && view[start] <= u'Z'
                        && (start == 0 || !isPlaceWordChar(view[start - 1]))))
                ++start;
            return start;
        };
        if (!search.tryStarts(first, arrow - 1, nextCapital))
            break;
    }
    return search.matches(hitLimit);
}

QList<QStringList> cjkRoutes(const QString &text, qsizetype limit, bool *hitLimit)
{
    // Before its separator a match holds two to six ideographs and blanks.
    constexpr qsizetype longestPlace = 6;
    ChosenStarts search(Id::routeCjk, text, -1, limit);
    const QStringView view(text);
    for (qsizetype separator = 0; separator < view.size(); ++separator) {
        if (!QStringView(u"-—–→－~至到").contains(view[separator]))
            continue;
        qsizetype first = separator;
        while (first > search.triedUpTo() && isBlank(view[first - 1]))
            --first;
        const qsizetype placeEnd = first;
        while (first > search.triedUpTo() && placeEnd - first < longestPlace
               && isIdeograph(view[first - 1]))
            --first;
        const auto nextIdeograph = [&](qsizetype start) {
            while (start < separator && !isIdeograph(view[start]))
                ++start;
            return start;
        };
        if (!search.tryStarts(first, separator - 1, nextIdeograph))
            break;
    }
    return search.matches(hitLimit);
}

Rx::ScanResult scan(const Entry &entry, const QString &text)
{
    const Rx::Pattern pattern(entry.source, entry.options);
    if (entry.search == Search::plain)
        return Rx::scan(pattern, text);
    Rx::ScanResult result;
    result.valid = pattern.isValid();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = Rx::threadCpuSeconds();
    bool hitLimit = false;
    switch (entry.search) {
    case Search::plain:
        break;
    case Search::capitalisedStart:
        result.matches = capitalisedMatches(pattern, text, 0, entry.tail, &hitLimit).size();
        break;
    case Search::beforeTaxNumber:
        result.matches = namesBeforeTaxNumber(text, 0, &hitLimit).size();
        break;
    case Search::withOrgWord:
        result.matches = namesWithOrgWord(text, 0, &hitLimit).size();
        break;
    case Search::aroundArrow:
        result.matches = routesWithArrow(text, -1, &hitLimit).size();
        break;
    case Search::aroundSeparator:
        result.matches = cjkRoutes(text, -1, &hitLimit).size();
        break;
    }
    result.hitLimit = hitLimit;
    result.cpuSeconds = Rx::threadCpuSeconds() - cpuStart;
    result.seconds = timer.nsecsElapsed() / 1e9;
    return result;
}

QList<Entry> catalogue()
{
    QList<Entry> list;
    for (const Fixed &row : fixedTable)
        list << Entry{QString::fromLatin1(row.name), QString::fromUtf16(row.source), row.options,
                      row.id == Id::enOrgs                ? Search::capitalisedStart
                      : row.id == Id::nameBeforeTaxNumber ? Search::beforeTaxNumber
                      : row.id == Id::nameWithOrgWord     ? Search::withOrgWord
                      : row.id == Id::routeLatinArrow     ? Search::aroundArrow
                      : row.id == Id::routeCjk            ? Search::aroundSeparator
                                                          : Search::plain,
                      row.id == Id::enOrgs ? legalForm() : QString()};

    // Dates: anywhere, and after an anchor of each script.
    const QStringList prefixes{QString(), anchorPrefix(QStringLiteral("Invoice Date")),
                               anchorPrefix(QStringLiteral("开票日期"))};
    for (const QString &prefix : prefixes) {
        const QString suffix = prefix.isEmpty() ? QStringLiteral("anywhere")
                                                : QStringLiteral("anchored");
        list << Entry{QStringLiteral("date.iso.") + suffix, isoDate(prefix), CaseInsensitive}
             << Entry{QStringLiteral("date.monthName.") + suffix, monthNameDate(prefix),
                      CaseInsensitive}
             << Entry{QStringLiteral("date.numeric.") + suffix, numericDate(prefix),
                      CaseInsensitive};
    }
    for (const QString &anchor : {QString(), QStringLiteral("Statement Period")})
        list << Entry{QStringLiteral("date.yearMonth.")
                          + QLatin1String(anchor.isEmpty() ? "anywhere" : "anchored"),
                      yearMonth(anchor), CaseInsensitive};

    list << Entry{QStringLiteral("date.excludedLabels"), excludedDateLabels(), CaseInsensitive};
    for (const QStringList *anchors : {&buyerAnchors(), &sellerAnchors()}) {
        for (const QString &anchor : *anchors)
            list << Entry{QStringLiteral("party.lineAfter.") + anchor, lineAfterAnchor(anchor),
                          CaseInsensitive};
    }
    for (const WordList &words : wordLists())
        list << Entry{QStringLiteral("words.") + QLatin1String(words.name),
                      Rx::wordPattern(words.entries), CaseInsensitive};

    const QList<std::pair<QString, QString>> tails{{QStringLiteral("bank"), bankTail()},
                                                   {QStringLiteral("travel"), travelTail()}};
    for (const auto &[name, tail] : tails) {
        list << Entry{QStringLiteral("institution.onLine.") + name, institutionOnLine(tail),
                      Rx::AnchorsMatchLines}
             << Entry{QStringLiteral("institution.anywhere.") + name, institutionAnywhere(tail),
                      NoOptions, Search::capitalisedStart, tail};
    }
    return list;
}

} // namespace ContentPatterns
