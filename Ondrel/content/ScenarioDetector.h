#pragma once

#include "ScenarioMatch.h"
#include "ScopedOverride.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The rule-based reading of document text: the field finders (dates, amounts, parties,
// institutions), the text helpers that shape name parts, and the grounding check of
// language-model answers. Every function is pure apart from today's date and the
// interface language (taken from the environment below) and isCameraPhoto(), which reads
// the image file. All are safe to call from several threads at once.
namespace ScenarioDetector {

// ---------------------------------------------------------------------------------------
// Environment: where "today" and the interface language come from. By default the system
// clock and the shared localisation state; tests install their own for a scope.

struct Environment
{
    std::function<QDate()> today;       // empty: the current local date
    std::function<QString()> language;  // empty: Loc::shared().language()
};

QDate today();
QString uiLanguage();

// Installs an environment for its lifetime and restores the previous one afterwards.
class ScopedEnvironment : public ScopedOverride<Environment>
{
public:
    explicit ScopedEnvironment(Environment environment);
};

// ---------------------------------------------------------------------------------------
// Text helpers

// Lower-case words and phrases that, alone, make a file name say nothing.
const QSet<QString> &genericNameWords();

// Full-width digits, yen sign, colon and full stop folded to their ASCII forms.
QString normDigits(const QString &text);
// At least two digits: 3 gives "03", 12 gives "12".
QString pad(qint64 n);
// `text` without the characters of `chars` at either end.
QString trimChars(const QString &text, QStringView chars);
// A file-name-safe name part: path and shell characters become "_"-joined words, at most
// 40 characters, never starting with ".".
QString slug(const QString &text);
// True when a name part reads as words: no quotes, brackets or stray signs in it, no word
// that begins with an apostrophe ("'S COPY"), none with letters no word has (a capital
// after small letters at its end as in "usleaH", small and capital letters changing
// places, no vowel in a long word, Latin mixed with Cyrillic or Greek, letters and digits
// taking turns), and a word of three letters, two ideographs or a figure in it. Text
// recognition makes such runs of a stamp, a logo or a mirror image; none goes into a name.
bool isNameable(const QString &part);
// "2024-03-05" gives "03/05"; anything without exactly three non-empty "-" pieces is
// returned unchanged.
QString shortDate(const QString &iso);
// True when a file name carries no meaning of its own ("IMG_20240305.jpg", "Scan (3).pdf"),
// as the names applications give a new file ("Untitled-1", "新建 Microsoft Word 文档").
bool isGenericName(const QString &name);

// ---------------------------------------------------------------------------------------
// Dates

struct DateHit
{
    QString date;           // "yyyy-MM-dd", empty when nothing was found or it cannot be read
    bool ambiguous = false; // a numeric date that could be read another way
    // Of a date whose day and month could change places on a page that does not tell its
    // order: both readings, day first then month first; `date` is then empty.
    QStringList readings = {};
    bool operator==(const DateHit &other) const = default;
};

// "jan" … "dec" to 1 … 12.
const QHash<QString, int> &monthIndexTable();

// "yyyy-MM-dd" when the three texts are decimal numbers of a real calendar day in a year
// from 2000 to next year; else none.
std::optional<QString> validISO(const QString &year, const QString &month, const QString &day);
// The first valid English month-name date after `prefix` ("March 5, 2024", "5 Mar 24").
std::optional<DateHit> matchMonthNameDate(const QString &prefix, const QString &text);
// The first valid numeric date after `prefix` ("05/03/2024"); `monthFirst` decides how a
// date whose both numbers could be the month is read.
std::optional<DateHit> matchNumericDate(const QString &prefix, const QString &text,
                                        bool monthFirst);
// The page's own date: after the first anchor that has one within ten non-digits, else
// after a label any page gives its date with ("Date", "Rechnungsdatum", 开票日期), else on a
// line of its own (a letterhead's date, "Bochum, den 15.07.2024", a letter's foot), else the
// first date left; an empty date when there is none. A date a sentence mentions ("your bill
// dated …", "with effect from …", a date inside running text) is never the page's own,
// nor is a run labelled as a number ("Receipt No", "Invoice:", "Tel"). Without
// `monthFirst`, the page tells how its numeric dates are written (its unambiguous dates,
// its spelt months, the clues of its class in DateClues); where it does not, a date whose
// day and month could change places gives its two readings and no date.
DateHit contentDateHit(const QString &text, const QStringList &near,
                       std::optional<bool> monthFirst = std::nullopt);
// The hit's date; of one with two readings, the only reading that does not lie after
// `capturedOn` (the day a photo or a scan was taken), else "".
QString readDate(const DateHit &hit, const QDate &capturedOn = {});
// The day a contract was made or signed (after "Dated", "made on", "as of", "signed on",
// 签署日期, in its signature block, on a place-and-date line, after a date's label); never a
// date of its term ("from … to", "until", "expires", "Mietbeginn").
DateHit contractDateHit(const QString &text);
// The day of travel a ticket or an itinerary gives (after "Departure", "Date of travel",
// 乘车日期, "Abfahrt", before a train's "09:00开"), else its own date as contentDateHit()
// finds it; never the day it was booked, bought or issued.
DateHit travelDateHit(const QString &text);
// "yyyy-MM" of the period a payslip pays for ("Pay Period: March 2024", "Pay Period
// 01/03/2024 - 31/03/2024", "2024年3月工资条"); "" when it prints none.
QString payPeriodMonth(const QString &text);
// The date of a paper: after a publication label ("Published", "Available online",
// "Submitted", 网络出版), else a date of its front matter that is not one of its history
// (received, revised, accepted), else its accepted date, else its received or revised date;
// never a date of its abstract or body. An empty date when there is none.
DateHit paperDateHit(const QString &text);
// "yyyy-MM" of the period after an anchor, else of the text's unambiguous date, else "".
QString contentMonth(const QString &text, const QStringList &near);
// The text with every date-shaped run blanked out; positions and line breaks stay.
QString withoutDates(const QString &text);
// Recognised text with the dates recognition misread written as printed: letters read for
// digits ("O1-06-2O18", "Q5-05~18"), a year's 0 read as 6, 8 or 9 ("2618"), its 2 as 7
// ("7017"), and, where a date stands (after a date's label, on a line with a time), a
// date whose separators were lost ("30032018"). Only runs that become a valid date change,
// and never a run labelled as a number ("RECEIPT NO: 10052017").
QString mendRecognisedDates(const QString &text);
// Every date a date-shaped run of the text can be read as, in either order ("yyyy-MM-dd").
QSet<QString> datesReadIn(const QString &text);

// ---------------------------------------------------------------------------------------
// Amounts and currencies

// The labelled total, else the first signed amount, as its currency followed by the number
// ("$1234.50", "¥99", "INR1939"); "" when there is none. Of several totals the one paid
// (after tax and rounding; one the page's arithmetic gives first), never a tax, discount
// or owed line, nor one the page contradicts (below a subtotal or a tax, a label printed
// with two figures); "" when the page contradicts every labelled total. An order or
// reference number is no amount. Dates are never amounts, and figures split by text
// recognition ("12, 000. 00") are joined. `pagesRead`, when given,
// is the text read for the excerpt's pages (the excerpt and what follows it, see
// Extraction::pagesRead): the labelled total is looked for in all of it.
QString amount(const QString &text, const QString &pagesRead = QString());
// The total of a Chinese invoice (figures, ticket price, total with tax); an English text
// falls back to amount(); a Chinese text without those labels gives "".
QString invoiceTotal(const QString &text, const QString &pagesRead = QString());
// The total of a scanned or photographed invoice or receipt, only where the page confirms
// it (the figure stands twice, or cash less change or the amount before tax plus the tax
// give it): recognition misreads digits, and a wrong amount in a name is worse than none.
// A Chinese text is read as invoiceTotal() reads it.
QString recognisedTotal(const QString &text, const QString &pagesRead = QString(),
                        const QString &sure = QString());
// Whether a figure as a name writes it ("MYR31.45", "$8.20", "159") stands in the text, or
// the text's arithmetic (cash less change, the amount before tax plus the tax) gives it. Of
// the text a page says surely, the page's confirmation of a figure read unsure.
bool figureStands(const QString &value, const QString &text);
// The currency of a figure without a sign of its own, as the text suggests: the one it
// names most often ("¥", "$", "€", "£", or the ISO 4217 code of another, "INR", "MYR"), "¥"
// for a Chinese text, else "" (a name carries no sign the document does not show). Codes
// count anywhere; a sign only beside an amount on a line that is no discount, phone or
// order number, or declaring the currency ("Amount (€)", "prices in £").
QString inferCurrency(const QString &text);
// The currency of a sign or code found next to a number ("¥", "$", "€", "£" or another
// currency's ISO code; "" for a sign several currencies share, such as "kr"), else
// inferCurrency(text).
QString sym(const QString &code, const QString &text);

// ---------------------------------------------------------------------------------------
// Parties and organisation names

struct Parties
{
    QString buyer;
    QString seller;
    bool operator==(const Parties &other) const = default;
};

// A candidate line cleaned into an organisation name, or "" when it cannot be one.
QString cleanOrgName(const QString &candidate);
// The first usable name after one of the anchors (pattern fragments), tried in order.
QString lineAfterAnchor(const QStringList &anchors, const QString &text);
// English company names with a legal-form suffix, in text order.
QStringList enOrgs(const QString &text);
// Buyer and seller of an English invoice.
Parties enParties(const QString &text);
// Buyer and seller of a Chinese or a Japanese invoice (falling back to the English rules),
// as their roles on the page allow: a private person is never the seller, nor is a name
// printed only before the addressee's honorific (御中, 様) or as a director.
Parties invoiceParties(const QString &text);
// A party that is a private person ("个人", "个人(张伟)", "Privatperson"), no company.
bool isPrivatePerson(const QString &name);
// Whether a line is the addressee's name and honorific: "株式会社ミナト企画御中", "山田太郎 様".
bool namesAnAddressee(const QString &line);
// Whether the page rules a name out as its issuer: a private person, or a name it prints
// only before the addressee's honorific, as a director, or in a buyer's block.
bool ruledOutAsIssuer(const QString &name, const QString &text);
// A Chinese organisation name without its company-form suffix.
QString trimOrgSuffix(const QString &name);
// The name of an institution ending in `tail` (a pattern fragment matched ignoring case,
// such as bankTail()), letterhead first; "" when there is none.
QString enInstitution(const QString &text, const QString &tail);
// The full name of the first Chinese bank the text names ("中国工商银行", "宁波银行"), without
// its branch; "" when it names none. Kinds of bank and labels ("网上银行", "开户银行：") are
// no bank's name.
QString chineseBankName(const QString &text);
// A Chinese railway e-ticket.
bool isTrain(const QString &text);
// An image whose metadata names a camera (make, model, lens) or a capture time.
bool isCameraPhoto(const QString &path);
bool isCameraPhoto(const QUrl &url);
// A file named the way cameras, phones and scanners name what they take: "IMG_2201.jpg",
// "IMG-20190101-WA0001.jpg", "DSC_0042.JPG", "PXL_20230105_101010123.jpg",
// "20230105_101010.jpg", "scan.jpg", "扫描件_1.jpg". Such a picture is no screenshot,
// whatever its metadata kept. A PNG named by a camera's numbering is left out: phones give
// their screenshots those names ("IMG_0001.PNG").
bool isCameraName(const QString &fileName);
// The day a photo or a scan was taken: its Exif (or PNG creation) time, else the date a
// camera's or a scanner's file name carries; invalid for other files, whose times say
// nothing of what the page shows.
QDate captureDay(const QString &path);
// The instruction that asks a language model for a screenshot's topic.
QString screenshotTopicInstruction(const QString &language = uiLanguage());

// ---------------------------------------------------------------------------------------
// Grounding and confidence

// Whether a language model's answer is borne out by the document text.
bool grounded(const QString &value, const QString &text);

// The confidence shown for a finding. `quality` is the extraction quality level: 0 text
// layer or text document, 1 recognised text, 2 a PDF without text, 3 (or anything else)
// other sources.
ScenarioMatch::Conf finalConfidence(int quality, int signalStrength, bool groundedSlot);

// The same for the extractor's quality enumeration, whose cases are in that order.
template<typename Quality>
    requires std::is_enum_v<Quality>
ScenarioMatch::Conf finalConfidence(Quality quality, int signalStrength, bool groundedSlot)
{
    return finalConfidence(static_cast<int>(quality), signalStrength, groundedSlot);
}

} // namespace ScenarioDetector
