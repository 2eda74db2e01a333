#pragma once

#include <QString>

// What the head of a page says about the document itself: its title, and whether that
// title and the lines around it make it a policy, a notice, training notes, a guide or a
// template, or a letter. Such documents talk about invoices, statements and contracts
// without being one, so the detector reads their structure before the words they use.
namespace DocumentStructure {

enum class Genre {
    none,
    policy, // rules, a policy, terms, a fee schedule
    notice, // a notice or an announcement
    notes,  // training, lecture or course notes, a guide on how to do something
    guide,  // a guide, a how-to, a template or a sample of a document
    letter, // a salutation and a closing
};

// A line without its heading markup: "# Notes", "**Notes**", "• Notes" read "Notes".
QString headingText(const QString &line);

// The title a page carries. A line that names what the document is (a report, a policy,
// a notice, a manual, 通知, 办法…) among the first three lines wins over a letterhead, a
// person's name or a series line above it; a title set over two lines is read whole.
// Otherwise the first line of 4 to 34 characters that does not end like a sentence. A
// field line (an amount or a tax rate under its label, the currency, a labelled number,
// the addressee before its honorific) is never a title. Empty when there is none.
QString title(const QString &page);

// The genre the title names (a guide or a template also by the note after its title,
// "劳动合同（范本）"), a template by its blanks ("[Client Name]", "MM/DD/YYYY"), or a
// letter's salutation and closing; none otherwise.
Genre genre(const QString &page, const QString &title);

// A line of running text: Latin prose of eight words or more, or a Chinese line that ends
// like a sentence.
bool isSentence(const QString &line);

// True when the page reads as instructions to its reader: two or more of the phrases
// instructions use ("how to", "Step 2", "make sure", 第二步, 注意事项) and three sentences
// or more. A guide to writing invoices reads so; an invoice, even with a line on how to
// pay it, does not.
bool readsAsInstructions(const QString &page);

// The title without a bracketed note after it: "办法（2023年修订）" reads "办法",
// "Expense Policy (Rev. 3)" reads "Expense Policy".
QString withoutTrailingNote(const QString &title);

// True for text that reads as a run of prose rather than a name: most of its Latin words
// are lower-case ("the date and the total").
bool isProse(const QString &text);

} // namespace DocumentStructure
