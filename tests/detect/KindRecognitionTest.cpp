// Which kind a document is when it talks about another kind: policies, notices, letters,
// training notes and papers are told by their own structure before the words they use;
// a document printed inside another (a sample invoice in a paper) does not make it one.
// Then the title a page really carries, the name parts the rules fill in themselves, and
// texts the readability checks must keep.
#include "DetectTestSupport.h"
#include "Extractor.h"

#include <gtest/gtest.h>

namespace {

using Conf = ScenarioMatch::Conf;

// Unlike the other test files' fixtures, this one carries the file name and source per row.
// Archives, office files, photos and OCR'd scans can then be tested next to PDF text.
struct Case
{
    const char *label;
    // Passed to detectText as the file's name. For the archive rows with empty text it is the only
    // input that can give the kind.
    QString name;
    // Values used here: "pdf-text", "pdf-ocr", "image-ocr", "office", "text" and "skip"; the
    // archive rows pair "skip" with empty text.
    QString source;
    QString text;
    ScenarioKind kind;
    QStringList parts = {};  // each must stand in the base name
    QStringList forbid = {}; // never in the base name or the sentence
};

// Checks the kind and the name parts, and that a document recognised as something other
// than a kind of its own is never sure and never offered a move.
void expectCases(const QList<Case> &cases)
{
    // Fixtures run in order inside one loop. A failing row does not stop the rest, because every
    // check is an EXPECT.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ScenarioMatch m = detectText(c.name, c.text, c.source);
        EXPECT_EQ(ScenarioKinds::rawValue(m.kind), ScenarioKinds::rawValue(c.kind))
            << ::testing::PrintToString(m);
        // Only the base is printed here, since a missing part is read off the name.
        for (const QString &part : c.parts)
            EXPECT_TRUE(m.base.contains(part)) << part.toStdString() << " in " << m.base.toStdString();
        // The forbidden words are checked in the base and the recognized sentence but not in the
        // date prefix.
        for (const QString &wrong : c.forbid) {
            EXPECT_FALSE(m.base.contains(wrong) || m.recognized.contains(wrong))
                << wrong.toStdString() << " in " << ::testing::PrintToString(m);
        }
        // Keyed on the expected kind, not the detected one. A row that expects document but is
        // detected as invoice already fails on the kind above and is then also held to these
        // checks.
        if (c.kind == ScenarioKind::document) {
            EXPECT_NE(m.conf, Conf::high);
            EXPECT_FALSE(m.filingReady);
        }
    }
}

// Texts that use a kind's field names while being something else: a policy citing invoice numbers,
// a bank's notice about statements, a booking that mentions invoicing, a paper about receipts.
// "行程_行程单" is forbidden so the travel kind's name appears only once in the base.
TEST(KindRecognition, ADocumentThatMentionsAKindIsNotThatKind)
{
    const Pinned pinned;
    expectCases({
        {"an expense policy under a letterhead talks about invoices", "policy.pdf", "pdf-text",
         "Northwind Traders Ltd.\nTravel and Expense Policy\nEffective 1 March 2024\n"
         "1. Receipts. Every claim above $25.00 needs an itemised receipt or a Tax Invoice that "
         "shows the Invoice Number, the supplier and the VAT.\n"
         "2. Hotels are reimbursed up to $180.00 per night.\n"
         "3. Claims are paid with the next salary run.",
         ScenarioKind::document, {"Travel_and_Expense_Policy"}},
        {"a bank's notice about its statements", "notice.pdf", "pdf-text",
         "First Meridian Bank\nImportant Notice: Changes to Your Account Statements\n"
         "Dear Customer,\nFrom 1 May 2024 your monthly Account Statement will be available in "
         "online banking only. Your Statement Period and Closing Balance are shown as before, "
         "and paper statements cost $2.00 each.\nSincerely,\nFirst Meridian Bank Customer Care",
         ScenarioKind::document, {"Changes_to_Your_Account"}, {"First_Meridian"}},
        {"a Chinese bank's announcement about its statements", "公告.pdf", "pdf-text",
         "招商银行\n关于信用卡电子账单寄送方式调整的公告\n尊敬的客户：\n"
         "自2024年5月1日起，我行将停止寄送纸质对账单，信用卡账单改为电子账单发送至您的邮箱。"
         "账单日、到期还款日及最低还款额的计算方式不变。\n特此公告。\n招商银行信用卡中心\n2024年4月10日",
         ScenarioKind::document, {"关于信用卡电子账单寄送方式调整的公告"}},
        {"a hotel booking confirmation mentions an invoice", "订单.pdf", "pdf-text",
         "携程旅行\n酒店预订确认单\n订单号：1128834567\n酒店名称：杭州西湖国宾馆\n"
         "入住日期：2024年04月12日\n离店日期：2024年04月14日\n房型：豪华大床房 1间 2晚\n"
         "入住人：李明\n订单金额：¥1,376.00（在线已付）\n"
         "发票：如需发票，请在离店后30天内在订单详情中申请。",
         ScenarioKind::travel, {}, {"发票"}},
        {"a booking without a carrier names the kind once", "booking.pdf", "pdf-text",
         "Booking Confirmation\nConfirmation Number: 88231\nCheck-in: March 5, 2024\n"
         "Check-out: March 7, 2024\nTotal paid: $320.00",
         ScenarioKind::travel, {"行程单"}, {"行程_行程单"}},
        {"a paper about reading receipts", "receipts.pdf", "pdf-text",
         "Reading Receipts at Scale: Field Extraction from Photographed Till Slips\n"
         "Maya Ortega, Jun Park\n{mortega, jpark}@cs.example.edu\nAbstract\n"
         "Photographed receipts are hard to read. A Receipt No. is printed in small type, and "
         "the Subtotal and the Total are split across lines by OCR. We collected 1,204 receipts "
         "with totals from $1.05 to $412.80 and train a model that finds the merchant, the date "
         "and the total.\n1 Introduction\nExpense tools ask users to photograph every receipt.",
         ScenarioKind::paper, {}, {"the_date", "the date"}},
    });
}

// Checks party extraction directly rather than through detectText, so a failure points at the
// seller step and not at the kind.
TEST(KindRecognition, APartyNameIsNeverARunOfProse)
{
    const Pinned pinned;
    // The prose sentence names "the merchant" without a label. The seller must come back as an
    // empty QString, not as the words that follow.
    const ScenarioDetector::Parties parties = ScenarioDetector::enParties(
        "Receipt No. 5521\nTotal $12.40\nWe read the merchant, the date and the total from each "
        "slip.");
    EXPECT_EQ(parties.seller, QString());
    // With a "Merchant:" label the value after the colon is taken exactly, and the next line's
    // "Total $5.45" does not join it.
    EXPECT_EQ(ScenarioDetector::enParties("Merchant: Green Grocer Market\nTotal $5.45").seller,
              "Green Grocer Market");
}

// A figure in a paper, sample clauses in training notes, contract rules in a notice and statement
// fields in a welcome letter do not make the outer text that kind. The agreement row shows the
// reverse: a title word ("Notes") does not stop an agreement being a contract.
TEST(KindRecognition, ADocumentInsideADocumentDoesNotMakeIt)
{
    const Pinned pinned;
    expectCases({
        {"a paper that prints an example invoice", "kie.pdf", "pdf-text",
         "Layout-Aware Key Information Extraction\nLena Fischer, Omar Haddad\nAbstract\n"
         "We extract fields from business documents. Figure 1 shows an example invoice.\n"
         "INVOICE\nInvoice Number: 10442\nBill To: Contoso Ltd\nTotal Due: $1,250.00\n"
         "Figure 1: An example invoice from our data set.\n1 Introduction\n"
         "Invoices arrive as scans and as PDFs.",
         ScenarioKind::paper, {}, {"Contoso"}},
        {"training notes about contracts", "培训.pdf", "pdf-text",
         "合同管理培训讲义\n第一讲 合同的订立\n一、本合同自双方签字盖章之日起生效——示例条款的写法。\n"
         "二、甲方、乙方的权利义务应在合同中逐条写明。\n三、签订前核对对方的营业执照。",
         ScenarioKind::document, {"合同管理培训讲义"}},
        {"a notice about signing contracts", "通知.pdf", "pdf-text",
         "关于规范合同签订流程的通知\n各部门：\n为加强合同管理，现就合同签订流程通知如下：\n"
         "一、合同须经法务审核后方可签署，甲方、乙方名称须与营业执照一致。\n"
         "二、本合同模板自2024年5月1日起使用。\n办公室\n2024年4月20日",
         ScenarioKind::document, {"关于规范合同签订流程的通知"}},
        {"a bank's welcome letter describes its statements", "letter.pdf", "pdf-text",
         "First Meridian Bank\n12 March 2024\nDear Ms Schmidt,\nThank you for opening your "
         "account. Your first Account Statement arrives at the end of the month; it lists your "
         "Opening Balance, your Closing Balance and every payment.\nKind regards,\n"
         "Account Services",
         ScenarioKind::document},
        {"an agreement whose title names notes is still an agreement", "notes.pdf", "pdf-text",
         "Convertible Notes Purchase Agreement\nThis Agreement is made by and between Orchard "
         "Labs Inc. and the Investors listed in Exhibit A.\nWhereas the Company wishes to issue "
         "notes of $500,000.00 in total.\nSignature: ________",
         ScenarioKind::contract},
        {"training slides on reading a card statement", "training.pdf", "pdf-text",
         "Customer Service Training: How to Read a Credit Card Statement\n"
         "Module 3\nThe Statement Period is shown at the top. The Previous Balance, payments, "
         "purchases and the New Balance follow. Explain the Minimum Payment Due and the "
         "Available Credit to the customer.",
         ScenarioKind::document},
    });
}

// How-to articles, help pages and templates with placeholders or blanks carry every field of the
// kind they explain and are still documents. The last row keeps a real invoice whose "How to pay"
// section reads like a guide.
TEST(KindRecognition, AGuideOrATemplateIsNotTheKindItExplains)
{
    const Pinned pinned;
    expectCases({
        {"a help article printed from a browser", "how-to-write-an-invoice.pdf", "pdf-text",
         "3/12/24, 10:15 AM How to Write an Invoice (Free Template) | Northwind Books Blog\n"
         "Small business › Getting paid\n"
         "An invoice tells your client what they owe you and when. Every invoice you send should "
         "include the same details, so that your clients can pay you quickly.\n"
         "Step 1: Put your business name and address at the top.\n"
         "Step 2: Give each invoice a unique Invoice Number, for example INV-0001, and add the "
         "Invoice Date.\n"
         "Step 3: Under Bill To, write your client's name and address.\n"
         "Step 4: List your services, then show the Subtotal and the Amount Due, for example "
         "$1,250.00.\n"
         "Make sure you state your payment terms, such as Net 30, so that your client knows when "
         "to pay.",
         ScenarioKind::document},
        {"a help-centre page that walks through the invoice form", "help.pdf", "pdf-text",
         "Help Center\nSales\nCreate and send an invoice\n"
         "To create an invoice, go to Sales and click New invoice. You can fill in the Bill To "
         "field with your customer's name and address.\n"
         "Each invoice gets an Invoice Number automatically, for example INV-0042. You can change "
         "the Invoice Date if you need to.\n"
         "Add a line for each product or service. The Amount Due, for example $1,250.00, is worked "
         "out for you.\n"
         "When you are ready, click Send. Make sure your customer's email address is correct.",
         ScenarioKind::document},
        {"an invoice template full of placeholders", "invoice-template.docx", "office",
         "INVOICE\n[Your Company Name]\n[Street Address], [City]\nInvoice Number: [INV-0001]\n"
         "Invoice Date: [MM/DD/YYYY]\nBill To: [Client Name]\n[Client Address]\n"
         "Description  Qty  Unit Price  Amount\n[Item description]  1  $0.00  $0.00\n"
         "Subtotal $0.00\nTotal Due $0.00",
         ScenarioKind::document},
        {"a Chinese contract form marked as a template", "合同.docx", "office",
         "房屋租赁合同（范本）\n出租方（甲方）：__________\n承租方（乙方）：__________\n"
         "第一条 甲方将位于__________的房屋出租给乙方使用。\n第二条 租期自____年__月__日起至____年__月__日止。\n"
         "本合同自双方签字盖章之日起生效。\n甲方（签字）：　　　　乙方（签字）：",
         ScenarioKind::document},
        {"a Chinese how-to on issuing invoices", "开票.pdf", "pdf-text",
         "如何开具增值税电子发票\n第一步：登录电子税务局，进入发票开具页面。\n"
         "第二步：填写购买方名称、纳税人识别号，例如北京甲乙科技有限公司。\n"
         "第三步：核对价税合计，例如¥1,130.00，确认无误后点击开具。\n注意事项：开票日期以系统时间为准。",
         ScenarioKind::document},
        // An invoice that says how to pay it is still an invoice.
        {"an invoice with payment instructions", "INV-20417.pdf", "pdf-text",
         "Northwind Traders Ltd.\nINVOICE\nInvoice Number: 20417\nInvoice Date: 2024-03-05\n"
         "Bill To: Contoso Pharmacy Ltd\nPrinter paper 10 x GBP 4.50 GBP 45.00\nAmount Due: GBP 45.00\n"
         "How to pay: transfer the amount to our account and quote the invoice number. You can "
         "also pay by card on our website.",
         ScenarioKind::invoice, {"Northwind"}},
    });

    // A policy on contracts may be read as one, but never surely.
    const ScenarioMatch policy = detectText(
        "policy.pdf",
        "Contract Management Policy\n1. Every contract is signed by both parties before work "
        "starts.\n2. The Signature page names the Governing Law.\n3. Legal reviews every contract "
        "above $10,000.00.",
        "pdf-text");
    // The policy's detected kind is left open; only the confidence and the move are pinned.
    EXPECT_NE(policy.conf, Conf::high) << ::testing::PrintToString(policy);
    EXPECT_FALSE(policy.filingReady);
}

// The digits of a name, separators left out.
QString digitsOf(const QString &text)
{
    // Every digit of the text in order, with everything else dropped. For example, "Acme_2024-03"
    // gives "202403".
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// For each text, no run of five digits from any listed account, card or staff number may appear in
// the base once separators are removed. The expected name parts and date are still checked through
// expectCases.
TEST(KindRecognition, AnAccountOrStaffNumberIsNeverWrittenWhole)
{
    const Pinned pinned;
    // Wraps a Case with the numbers the name must not reveal and an optional expected date.
    struct Numbered
    {
        Case document;
        QStringList numbers; // no five digits of any in a row in the name
        QString date = {};   // the name's date, when the text gives one
    };
    // The numbers include ones printed with spaces, such as the IBAN and the spaced card number.
    // They are listed here without separators to match digitsOf's output.
    const QList<Numbered> cases{
        {{"an English payslip", "payslip.pdf", "pdf-text",
          "Employee No: 00451278\nAcme Manufacturing Ltd\nPAYSLIP\nEmployee Name: Jane Doe\n"
          "Pay Period: March 2024\nBasic Salary 3,200.00\nOvertime 150.00\nGross Pay 3,350.00\n"
          "Income Tax 420.00\nNet Pay 2,930.00\nPaid to account 12345678, sort code 20-00-00",
          ScenarioKind::document, {"Acme_Manufacturing", "工资条"}},
         {"00451278", "12345678"}, "2024-03"},
        {{"a Chinese payslip that starts with the staff number", "工资.pdf", "pdf-text",
          "工号：100234\n姓名：张三\n2024年3月工资条\n基本工资 8000.00\n绩效奖金 1500.00\n"
          "应发工资 9500.00\n个人所得税 290.00\n实发工资 9210.00\n发放单位：北京甲乙科技有限公司\n"
          "工资卡号：6222021234567890123",
          ScenarioKind::document, {"工资条"}},
         {"100234", "6222021234567890123"}, "2024-03"},
        {{"a payment to an account", "payment.pdf", "pdf-text",
          "Payment Confirmation\nPayment Successful\nPayee: Lin Wei 6222 0212 3456 7890\n"
          "Recipient account: 6222021234567890\nAmount: $250.00\nDate: 2024-03-05",
          ScenarioKind::payment, {"Lin_Wei"}},
         {"6222021234567890"}, "2024-03-05"},
        {{"a transfer to an IBAN", "transfer.pdf", "pdf-text",
          "Payment Sent\nPayee: DE89 3704 0044 0532 0130 00\nAmount: EUR 1,200.00\nDate: 2024-03-05",
          ScenarioKind::payment},
         {"370400440532013000"}, "2024-03-05"},
        {{"a Chinese transfer with the payee's account", "回单.pdf", "pdf-text",
          "中国工商银行\n转账成功\n收款人：李四 6222021234567890\n收款账号：6222 0212 3456 7890\n"
          "转账金额：¥500.00\n交易时间：2024-03-05 10:11:12",
          ScenarioKind::payment, {"李四"}},
         {"6222021234567890"}, "2024-03-05"},
        {{"a card number read as the amount", "IMG_4.png", "image-ocr",
          "GREEN GROCER MARKET\n2024-03-05 14:22\nCard No: 90014960\nSUBTOTAL 5.05\nTAX 0.40\n"
          "TOTAL $90014960\nCARD 5.45",
          ScenarioKind::invoice, {"GREEN_GROCER_MARKET"}, {"_$"}},
         {"90014960"}},
        {{"a member card's statement", "member.pdf", "pdf-text",
          "Member ID: 88120045\nCity Library\nYour loans\nThe Art of Cooking, due 12 March 2024",
          ScenarioKind::document},
         {"88120045"}},
    };
    // Each wrapped fixture is checked by expectCases as a one-row list, then detected again here,
    // because expectCases does not hand back its match.
    for (const Numbered &n : cases) {
        expectCases({n.document});
        // The same name, text and source as the expectCases call, so this match is compared
        // against the same inputs.
        const ScenarioMatch m = detectText(n.document.name, n.document.text, n.document.source);
        for (const QString &number : n.numbers) {
            // A sliding window of five digits. For "00451278" the windows are "00451", "04512",
            // "45127" and "51278". A number shorter than five gives no window; the shortest here,
            // "100234", gives "10023" and "00234".
            for (qsizetype at = 0; at + 5 <= number.size(); ++at) {
                // The base's digits are joined before searching. A number split by underscores is
                // still caught, but digits of neighbouring parts also run together, so a window
                // can match across two parts.
                EXPECT_FALSE(digitsOf(m.base).contains(number.mid(at, 5)))
                    << n.document.label << ": " << m.base.toStdString();
            }
        }
        // Only rows with a date check it. For example, "Pay Period: March 2024" and "2024年3月工资条"
        // must both give "2024-03".
        if (!n.date.isEmpty())
            EXPECT_EQ(m.datePrefix, n.date) << n.document.label;
    }
}

// The first line may be a letterhead, a person or a product series, and the title must come from
// the line below it. A title split over two lines joins with underscores in English, including
// when the second line starts in lower case, and with no separator in Chinese. The policy row
// expects its title without the parenthesised revision note.
TEST(KindRecognition, TheTitleAPageReallyCarries)
{
    const Pinned pinned;
    expectCases({
        {"a letterhead above the title", "r.pdf", "pdf-text",
         "Northwind Traders Ltd.\nQuarterly Sales Report Q1 2024\nRevenue grew in every region "
         "this quarter; the sections below break it down by product line.",
         ScenarioKind::document, {"Quarterly_Sales_Report_Q1_2024"}, {"Northwind"}},
        {"a person's name above the title", "n.pdf", "pdf-text",
         "Dr. Anna Keltrow\nLecture Notes on Linear Algebra\nThese notes follow the lectures of "
         "the autumn term and cover vector spaces and linear maps.",
         ScenarioKind::document, {"Lecture_Notes_on_Linear_Algebra"}, {"Keltrow"}},
        {"a product-series line above the title", "m.pdf", "pdf-text",
         "PROLINE SERIES\nXR-200 Cordless Drill User Manual\nRead all safety warnings and all "
         "instructions before you use the drill for the first time.",
         ScenarioKind::document, {"XR-200_Cordless_Drill_User_Manual"}},
        {"a title set over two lines", "t.pdf", "pdf-text",
         "Rules for the Storage of\nLab Chemicals\nAll chemicals are stored by hazard class "
         "in the cabinets listed below.",
         ScenarioKind::document, {"Rules_for_the_Storage_of_Lab_Chemicals"}},
        {"a title whose second line starts in lower case", "t.pdf", "pdf-text",
         "Safe Storage\nof Laboratory Chemicals\nAll chemicals are stored by hazard class in "
         "the cabinets listed below.",
         ScenarioKind::document, {"Safe_Storage_of_Laboratory_Chemicals"}},
        {"a Chinese title set over two lines", "t.pdf", "pdf-text",
         "关于进一步加强办公用品采购管理\n工作的通知\n各部门：\n为规范办公用品采购，现通知如下。",
         ScenarioKind::document, {"关于进一步加强办公用品采购管理工作的通知"}},
        {"a revision note after a policy's title", "办法.pdf", "pdf-text",
         "公司差旅费报销管理办法（2023年修订）\n第一条 为规范差旅费报销，制定本办法。\n"
         "第二条 报销时须提供增值税发票，发票抬头、纳税人识别号须与公司信息一致。\n"
         "第三条 住宿标准：一线城市每晚不超过¥600.00。",
         ScenarioKind::document, {"公司差旅费报销管理办法"}},
    });
}

// Name parts the rules fill from the text itself: a paper's first author and title, a hotel's name
// from a label or a heading, a till's shop from its first line, and the payee or bank of a
// payment.
TEST(KindRecognition, SlotsTheRulesFillThemselves)
{
    const Pinned pinned;
    expectCases({
        {"a paper's author and title from its first lines", "2403.pdf", "pdf-text",
         "Sparse Retrieval of Long Documents\nLi Wei, Maria Garcia\nAbstract\nWe present a "
         "method.\n1 Introduction\nRetrieval of long documents is a central problem.",
         ScenarioKind::paper, {"Wei", "Sparse_Retrieval"}},
        {"a Chinese paper's author and title", "lw.pdf", "pdf-text",
         "基于深度学习的票据识别方法研究\n张三 李四\n摘 要：本文提出一种方法。\n关键词：票据识别；深度学习",
         ScenarioKind::paper, {"张三", "基于深度学习的票据识别方法研究"}},
        {"a hotel's name", "订单.pdf", "pdf-text",
         "酒店预订确认单\n酒店名称：杭州西湖国宾馆\n入住日期：2024年04月12日\n离店日期：2024年04月14日\n"
         "订单金额：¥1,376.00",
         ScenarioKind::travel, {"杭州西湖国宾馆"}},
        {"an English hotel's name", "stay.pdf", "pdf-text",
         "The Harbour Hotel\nReservation Confirmation\nConfirmation Number: 88412657\n"
         "Arrival: 12 April 2024\nDeparture: 14 April 2024\nTotal: GBP 312.00",
         ScenarioKind::travel, {"Harbour_Hotel"}},
        {"a till receipt's shop", "IMG_1.png", "image-ocr",
         "GREEN GROCER MARKET\n2024-03-05 14:22\nAPPLES 3.20\nBANANAS 1.85\nSUBTOTAL 5.05\n"
         "TAX 0.40\nTOTAL 5.45\nCARD 5.45",
         ScenarioKind::invoice, {"GREEN_GROCER_MARKET"}},
        {"the payee of a payment", "IMG_2.png", "image-ocr",
         "微信支付\n支付成功\n¥35.00\n商户名称 瑞幸咖啡\n支付时间 2024-03-05 08:12:45",
         ScenarioKind::payment, {"微信支付", "瑞幸咖啡"}},
        {"the bank of a transfer", "回单.pdf", "pdf-text",
         "中国银行网上银行电子回单\n付款人 张三\n收款人 李四\n金额 ¥2,000.00\n交易时间 2024-03-05",
         ScenarioKind::payment, {"中国银行", "李四"}},
    });
}

// OCR noise on a customer line or a garbled first line must stay out of the base, while the shop
// name, amount and title still come through.
TEST(KindRecognition, RecognitionNoiseNeverGoesIntoAName)
{
    const Pinned pinned;
    // One till text with a slot on its second line. Each row fills it through arg(), so the rows
    // differ only in the noisy customer line.
    const QString till = "GREEN GROCER MARKET\n%1\n2024-03-05 14:22\nAPPLES 3.20\nBANANAS 1.85\n"
                         "SUBTOTAL 5.05\nTAX 0.40\nTOTAL 5.45\nCARD 5.45";
    // A plain array looped over below rather than passed to expectCases. The mirrored-scan row
    // expects document kind but is not held to expectCases's checks on confidence and filing.
    const Case cases[] = {
        {"a copy stamp read as the customer", "IMG_1.png", "image-ocr", till.arg("CUSTOMER'S COPY"),
         ScenarioKind::invoice, {"GREEN_GROCER_MARKET", "5.45"}, {"'S", "COPY"}},
        {"a customer line with a stray sign", "IMG_2.png", "image-ocr",
         till.arg("Customer: Mré, LOH KAH WENG"), ScenarioKind::invoice, {"GREEN_GROCER_MARKET"},
         {"Mré"}},
        {"a customer line with a quote and a number", "IMG_3.png", "image-ocr",
         till.arg("Customer Ix “00004613582 15s GSR"), ScenarioKind::invoice, {"GREEN_GROCER_MARKET"},
         {"00004613582", "“"}},
        {"a mirrored heading above the title of a scan", "scan_0042.pdf", "pdf-ocr",
         "ysiquag 'YysieW usleaH\nQuarterly Health Newsletter\nOur clinic opens a new wing for "
         "children in the spring, with longer opening hours on weekdays.",
         ScenarioKind::document, {"Quarterly_Health_Newsletter"}, {"YysieW", "usleaH"}},
    };
    // The same kind, parts and forbidden-word checks as expectCases, minus the recognized sentence
    // and the document-kind checks.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ScenarioMatch m = detectText(c.name, c.text, c.source);
        // Compares the kinds directly rather than through rawValue.
        EXPECT_EQ(m.kind, c.kind) << ::testing::PrintToString(m);
        for (const QString &part : c.parts)
            EXPECT_TRUE(m.base.contains(part)) << part.toStdString() << " in " << m.base.toStdString();
        for (const QString &noise : c.forbid)
            EXPECT_FALSE(m.base.contains(noise)) << noise.toStdString() << " in "
                                                 << m.base.toStdString();
    }
}

// A passport's machine-readable lines are long runs of '<' with letters and digits. They must not
// count as broken text, and the photo must be detected as an identity document.
TEST(KindRecognition, MachineReadableZonesAreText)
{
    const Pinned pinned;
    const QString passport = "PASSPORT 护照\nType P  Country Code CHN\nSurname ZHANG\nGiven names SAN\n"
                             "P<CHNZHANG<<SAN<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n"
                             "E123456781CHN9001011M3001013<<<<<<<<<<<<<<06";
    // Checked first on its own, so a failure here is told apart from a wrong kind.
    EXPECT_FALSE(Extractor::isBrokenText(passport));
    // Detected as a phone photo through image-ocr, with nothing in the file name but a number.
    EXPECT_EQ(detectText("IMG_3001.jpg", passport, "image-ocr").kind, ScenarioKind::idDoc);
    // Real garbage with angle brackets is still garbage.
    EXPECT_TRUE(Extractor::isBrokenText(QStringLiteral("k<<x=1 Qz<<Vb ").repeated(8)));
}

// The amount survives only in capital Chinese numerals. The kind must come from the invoice's
// labels, and the name from the seller's line, not the buyer's.
TEST(KindRecognition, APhotographedInvoiceIsReadLikeAScan)
{
    const Pinned pinned;
    // A phone photo: the amounts are lost to glare, the invoice's own labels are clear.
    const QString photo = "电子发票（普通发票）\n发票号码：24112000000012345678\n开票日期：2024年03月05日\n"
                          "购买方信息 名称：北京甲乙科技有限公司\n销售方信息 名称：上海丙丁餐饮管理有限公司\n"
                          "*餐饮服务*餐费\n价税合计（大写）壹佰贰拾捌圆整";
    // The source is "image-ocr", not a PDF, and the name looks like a camera file, so no kind can
    // come from the name.
    const ScenarioMatch m = detectText("IMG_20240305_1412.jpg", photo, "image-ocr");
    EXPECT_EQ(m.kind, ScenarioKind::invoice) << ::testing::PrintToString(m);
    // Only the seller's company is asserted. The buyer's company, which also appears in the text,
    // is not forbidden.
    EXPECT_TRUE(m.base.contains("上海丙丁餐饮管理有限公司")) << m.base.toStdString();
}

// A shop's till receipt as a scan reads: often no "Receipt" or "Invoice" a rule could
// read, but the till's own lines (cash and change, the cashier, the sales tax).
TEST(KindRecognition, ATillReceiptWithoutATitle)
{
    // Tills without a "Receipt" or "Invoice" heading must still be read from cash, change, cashier
    // and sales-tax lines. The address, the GST registration number and a named customer must stay
    // out of the name, and a Malaysian total must take "MYR" rather than "¥" or "$". The diary
    // entry uses those words in prose and stays a document.
    const Pinned pinned;
    // The same checks apply across every row, so each till must also keep its shop name and total
    // in the base.
    expectCases({
        {"a cash bill", "scan.jpg", "image-ocr",
         "KEDAI MAJU JAYA\nNo.5&7, JALAN CEMPAKA 4/6\nCash Bill: 01-275194\nDate : 07/02/2019 8:14 PM\n"
         "Cashier : OL\nDescription Qty Price Amount\nTape 2 18.00 36.00\nTotal Amount: 36.00\n"
         "Cash Received 50.00\nChange : 14.00",
         ScenarioKind::invoice, {"KEDAI_MAJU_JAYA", "36"}, {"JALAN", "¥", "$"}},
        {"a bookshop's slip", "scan.jpg", "image-ocr",
         "CAHAYA BOOK CO. (M) SDN BHD\n(GST Reg No. 000837264519)\n56450 Kuala Lumpur, Malaysia\n"
         "14/03/18 18:37 Slip No.: 7140216694\nTape 12mm 2.30 T\nA4 paper 10.40 T\n"
         "Total RM Incl. of GST 12.70\nCash 12.70\nItem Count 2\nGST Summary Amount (RM) Tax (RM)",
         ScenarioKind::invoice, {"CAHAYA_BOOK", "MYR12.70"}, {"000837264519", "¥", "$"}},
        // Read with the columns' gaps kept, as recognition in Chinese leaves them.
        {"a bookshop's slip read with its columns", "scan.jpg", "image-ocr",
         "CAHAYA BOOK\nCO. (M) SDN BHD\n56450 Kuala Lumpur, Malaysia\n"
         "14/03/18 18:37 Stip No.: 7140216694\n"
         "Description                   Amount\nCB D/S Tape 12mm               2.30 T\n"
         "H/C A4 400°S                  10.40\nTotal RM Incl. of GST         12.70\n"
         "Cash                         -12, 70\nItem Count                        2\n"
         "GST Summary Amount (RM)   Tax (RM)",
         ScenarioKind::invoice, {"CAHAYA_BOOK", "MYR12.70"}, {"¥", "$"}},
        {"a till that names its customer", "scan.jpg", "image-ocr",
         "SINAR MOBILE SDN BHD\nStore Name: T3107\nDate: 16/11/2017\n"
         "Customer Name: YAP SOO KHENG\nReload 1 187.60\nSub Total 187.60\nTotal 187.60\n"
         "Cash 200.00\nChange 12.40\nCashier: 07",
         ScenarioKind::invoice, {"SINAR_MOBILE", "187.60"}, {"YAP", "KHENG"}},
        // A legal form opening the next line ("Co. Reg. No.") is no company's name.
        {"a hardware shop's slip", "scan.jpg", "image-ocr",
         "KLT Hardware Centre (M) Sdn. Bhd.\nCo. Reg. No.: 612408-K\nGST Reg. No. : 000628190735\n"
         "Petaling Jaya, Selangor Darul Ehsan.\n17/05/2018 Tax Invoice\nNo. CS00418762\n"
         "Cash Sale (Kota D'sara)\nSub Total 142.00\nTotal 142.00\nCash 200.00\nChange 58.00",
         ScenarioKind::invoice, {"KLT_Hardware_Centre", "142"}, {"Sdn._Bhd._Co", "¥", "$"}},
        // A note about a shopping trip is no receipt.
        {"a diary entry", "notes.txt", "text",
         "Saturday\nWent to the market with Anna. The total came to 31.00 and we used cash; "
         "the cashier gave the change in coins. Must remember the GST form.",
         ScenarioKind::document},
    });
}

// Statements without the word "Statement" in their title, and archives told apart by file name
// alone. The archive rows have empty text with source "skip". A versioned tarball is an installer,
// while "photos-backup.tar.gz" is unknown.
TEST(KindRecognition, StatementTitlesAndInstallerArchives)
{
    const Pinned pinned;
    // Both bank rows carry no balance lines, only a header, a masked card or account number and
    // dated rows.
    expectCases({
        {"an eStatement", "s.pdf", "pdf-text",
         "Harbor Federal Credit Union\neStatement\nMarch 2024\nChecking ****1234\n"
         "03/02 Grocery 54.20\n03/09 Payroll 2,100.00",
         ScenarioKind::bankStatement},
        {"a Chinese account history", "流水.pdf", "pdf-text",
         "中国工商银行\n借记卡账户历史明细清单\n卡号：6222 **** **** 1234\n"
         "2024-03-02 消费 54.20\n2024-03-09 工资 8,100.00",
         ScenarioKind::bankStatement},
        {"an installer archive", "node-v20.11.1-linux-x64.tar.gz", "skip", "", ScenarioKind::installer},
        {"a versioned tarball", "JetBrains.Toolbox-2.2.3.tar.xz", "skip", "", ScenarioKind::installer},
        {"a backup archive is no installer", "photos-backup.tar.gz", "skip", "", ScenarioKind::unknown},
    });
}

} // namespace
