/*
 * Decides one file's new name only from text actually read from it. Online placeholders, text
 * under four graphemes and garbled text keep the current name. A recognised scenario is put
 * through NameKeeping and the user's template. Otherwise the engines' answer is cleaned, its
 * confidence and date are normalised, and it goes through the same keeping rule and template.
 * propose() extracts and detects, then hands over to proposeRead(), which repeats the early
 * refusal for callers that read the file themselves. Every result comes from kept() or named().
 */
#include "NamingDecision.h"

#include "FileNames.h"
#include "Localization.h"
#include "NameKeeping.h"
#include "NamingCore.h"
#include "NamingTemplate.h"
#include "ScenarioDetection.h"
#include "TextUtil.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Core {

namespace {

// Counts user-perceived characters, so a combining accent or a multi-code-point emoji counts once.
// "abc" gives boundaries 1, 2 and 3, a count of 3; empty text gives 0.
qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

Proposal kept(const QString &path, const QString &confidence, const QString &reason)
{
    const QString name = fileName(path);
    // The old and new names are equal and `changed` is false, which is what makes the pane show no
    // suggestion.
    return Proposal{path, name, name, confidence, reason, false};
}

Proposal named(const QString &path, const QString &newName, const QString &confidence,
               const QString &reason)
{
    const QString name = fileName(path);
    // `changed` is computed rather than assumed, so a name equal to the current one still comes
    // out unchanged.
    return Proposal{path, name, newName, confidence, reason, newName != name};
}

} // namespace

QString nameKeptReason()
{
    return L("现有名字已经说明内容，保留原名");
}

std::optional<Proposal> keptBeforeDetection(const QString &path, const Extraction &extraction)
{
    if (extraction.source == ContentSource::online)
        return kept(path, noJudgement, L("☁︎ 在线文件 · 未下载正文（需要时右键「下载并读内容起名」）"));
    // Fewer than four graphemes is treated as no content at all.
    if (graphemeCount(extraction.text) < 4)
        return kept(path, noJudgement, L("内容为空/无法读取，保留原名"));
    if (garbled(extraction.text))
        return kept(path, noJudgement, L("抽取疑似乱码，保留原名（不让模型瞎编）"));
    return std::nullopt;
}

Proposal fromScenario(const QString &path, const ScenarioMatch &found)
{
    // The keeping rule runs first and may mark the name as kept or alter the match before anything
    // is rendered.
    const ScenarioMatch match = NameKeeping::keepWhatTheNameSays(found, fileName(path));
    const QString confidence = ScenarioMatch::rawValue(match.conf);
    if (match.nameKept)
        return kept(path, confidence, nameKeptReason());
    // A name is rendered only for a match that is ready and has a base. Other matches fall through
    // to the kept reasons below, which include what was recognised when there is any.
    if (match.renameReady && !match.base.isEmpty()) {
        const QString newName = NamingStore::shared().currentTemplate().render(
            match.base, match.datePrefix, FileNames::extension(fileName(path)));
        // A rendered name equal to the current one is reported as kept, with the recognised text
        // as the reason when there is one.
        if (newName != fileName(path))
            return named(path, newName, confidence, match.recognized);
        return kept(path, confidence,
                    match.recognized.isEmpty() ? L("已是合适的名字") : match.recognized);
    }
    if (!match.recognized.isEmpty())
        return kept(path, confidence, L("%@（读不准，已保留原名）", match.recognized));
    return kept(path, confidence, L("读不准，已保留原名"));
}

QString cleanEngineName(const QString &name)
{
    // Example: " .A/B: c. " is trimmed to ".A/B: c.", loses its outer dots to give "A/B: c", has
    // "/" and ":" turned to spaces ("A B  c"), collapses to "A B c" and ends as "A_B_c".
    QString text = name.trimmed();
    text = TextUtil::trimmedOf(text, u".");
    static const QString unsafe = QStringLiteral("\\/:*?\"<>|\n\r\t");
    for (QChar &c : text) {
        if (unsafe.contains(c))
            c = QLatin1Char(' ');
    }
    // One replace pass turns three spaces into two, so it repeats until no double space is left.
    while (text.contains(QLatin1String("  ")))
        text.replace(QLatin1String("  "), QLatin1String(" "));
    text = TextUtil::trimmedOf(text, u" \t");
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The limit is counted in graphemes, so a long name of combined characters is cut only past 80
    // visible characters.
    if (graphemeCount(text) > 80)
        text = Extractor::cut(text, 80);
    // Cutting or the original text can leave underscores at the ends; they are trimmed last.
    return TextUtil::trimmedOf(text, u"_");
}

Proposal fromEngine(const QString &path, const std::optional<Named> &answer,
                    const Extraction &extraction, const QString &fileDate)
{
    if (!answer)
        return kept(path, noJudgement, L("没读出可命名的内容，保留原名"));
    const QString base = cleanEngineName(answer->name.value_or(QString()));
    if (base.isEmpty())
        return kept(path, noJudgement, answer->reason ? *answer->reason : L("模型判断无法命名，保留原名"));

    static const QStringList labels{QStringLiteral("high"), QStringLiteral("medium"),
                                    QStringLiteral("low")};
    QString confidence = answer->confidence.value_or(QString());
    // Any label other than high, medium or low, including none, becomes low.
    if (!labels.contains(confidence))
        confidence = QStringLiteral("low");
    // Whatever the engine claims, confidence drops to low when the text came from metadata, was
    // skipped, or is under 30 graphemes.
    if (extraction.source == ContentSource::metadata || extraction.source == ContentSource::skip
        || graphemeCount(extraction.text) < 30)
        confidence = QStringLiteral("low");

    // Anchored at the very end: "$" alone would also accept a date followed by a line
    // feed, which would then end up inside the file name.
    static const QRegularExpression isoDate(
        QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    const QString given = TextUtil::trimmedOf(answer->date.value_or(QString()), u" \t");
    // \d also matches other scripts' digits; a file name wants ASCII ones.
    const bool ascii = std::all_of(given.begin(), given.end(), [](QChar c) { return c.unicode() < 128; });
    // A date that is not ASCII or not exactly four, two and two digits is replaced by the file's
    // own date.
    const QString date = ascii && isoDate.match(given).hasMatch() ? given : fileDate;

    // The engine's name keeps what the current name says, as a rule's name does.
    ScenarioMatch match;
    // A document-kind match is built from the engine's answer so the same NameKeeping rule that
    // guards recognised scenarios also guards engine names.
    match.kind = ScenarioKind::document;
    match.base = base;
    match.datePrefix = date;
    match.renameReady = true;
    match = NameKeeping::keepWhatTheNameSays(match, fileName(path));
    // When the current name already holds what the proposal would lose, it is kept with the shared
    // reason.
    if (match.nameKept)
        return kept(path, confidence, nameKeptReason());
    const QString newName = NamingStore::shared().currentTemplate().render(
        match.base, match.datePrefix, FileNames::extension(fileName(path)));
    if (newName != fileName(path))
        return named(path, newName, confidence, answer->reason.value_or(QString()));
    // The engine's name rendered to the current one is kept, with the engine's reason when it gave
    // one.
    return kept(path, confidence, answer->reason ? *answer->reason : L("已是合适的名字"));
}

Proposal propose(const QString &path, const QString &model, bool allowDownload)
{
    // Extraction may download an online file only when `allowDownload` is set; otherwise
    // keptBeforeDetection refuses the placeholder.
    const Extraction extraction = Extractor::extract(path, allowDownload);
    if (auto early = keptBeforeDetection(path, extraction))
        return *early;
    const ScenarioMatch match = ScenarioDetector::detect(path, extraction, model);
    return proposeRead(path, extraction, match, model);
}

Proposal proposeRead(const QString &path, const Extraction &extraction, const ScenarioMatch &match,
                     const QString &model)
{
    // Checked again here because proposeRead can be called directly with text read elsewhere.
    if (auto early = keptBeforeDetection(path, extraction))
        return *early;
    // A recognised scenario is named by its rule, and the engines are not asked.
    if (match.kind != ScenarioKind::unknown)
        return fromScenario(path, match);
    const QString name = fileName(path);
    // The file's date goes to the engine as a hint and is also the fallback when the answer's date
    // is malformed.
    const QString date = documentDate(path);
    const auto answer = Namer::name(name, FileNames::extension(name), date, extraction.source,
                                    extraction.text, model);
    return fromEngine(path, answer, extraction, date);
}

} // namespace Core
