#pragma once

#include "ScenarioMatch.h"

#include <QString>
#include <QStringList>

// A name built by the rules never knows less than the name it replaces.
namespace NameKeeping {

// True when the part is a kind's own word in the interface language ("Invoice", "发票",
// "paper"): the word a kind falls back on when the text gave nothing better.
bool isKindLabel(const QString &part);

// True when a base says no more than its kind: the kind's label alone, or with words that
// say nothing ("paper", "发票", "银行_对账单", "截图").
bool isGenericBase(const QString &base);

// The words of a file's name that another name does not say: the people, parties, authors,
// topics and title words of the name, each as the name writes it ("Jane", "Resume",
// "张三"). A word is said again by the same word in any letter case, accents or a plural
// aside; by its initials ("NDA" by "Non-Disclosure_Agreement", "CV" by
// "Curriculum_Vitae"); by the kind a label names ("boarding" by 行程单, "Payslip" by
// 工资条); a month's name by a date. The words the name gives its kind by ("Ticket",
// "Agreement", "发票") are among them unless the other name says the word itself or has its
// kind's label in another script, the word's translation ("行程单" says "Ticket",
// "Itinerary" does not). Dates, identifiers and other generic words are left to the other
// checks.
QStringList unsaidWords(const QString &fileName, const QString &otherName);

// The match with what the current name says kept: a date a person wrote that the match's
// date does not agree with keeps the name as it is; a generic base takes the name's own
// words (or, when the name already has its date, the name is kept as it is); a screenshot
// keeps its capture time and app; identifiers and periods of the name stay in the base; the
// name's word for its kind takes the place of a label of that kind that says another word
// ("Itinerary" gives way to "Ticket"), or goes after the base when no label stands for it; a
// word or two of the name that the base does not say go after it, and with more than that
// the name is kept as it is. The match's date already falls back to the name's
// (Core::documentDate). The capture time of a name a device or a tool gave is no person's
// date: the document's own date may replace it.
ScenarioMatch keepWhatTheNameSays(ScenarioMatch match, const QString &fileName);

} // namespace NameKeeping
