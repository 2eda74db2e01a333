// Runs every pattern of the content readers over 200,000 characters of hostile text, the
// way the readers search with it, and reports the slowest pattern. The reference is a
// plain literal search over the same texts (ICU's scan for one fixed word), so the ratio
// says how many times a full pass of a pattern costs. Goal: every pattern's worst text at
// most 100 ms of CPU time (the searching thread's own, which a busy machine does not
// inflate; the wall time is printed beside it); each pattern and text is timed three
// times and the medians kept.
#include "ContentPatterns.h"
#include "HostileTexts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using HostileTexts::hostileTexts;

constexpr double goalMs = 100;

// The medians of three scans' wall and CPU times, with the flags of the first.
Rx::ScanResult medianScan(const ContentPatterns::Entry &entry, const QString &text)
{
    const Rx::ScanResult runs[3] = {ContentPatterns::scan(entry, text),
                                    ContentPatterns::scan(entry, text),
                                    ContentPatterns::scan(entry, text)};
    double wall[3], cpu[3];
    for (int i = 0; i < 3; ++i) {
        wall[i] = runs[i].seconds;
        cpu[i] = runs[i].cpuSeconds;
    }
    std::sort(std::begin(wall), std::end(wall));
    std::sort(std::begin(cpu), std::end(cpu));
    Rx::ScanResult median = runs[0];
    median.seconds = wall[1];
    median.cpuSeconds = cpu[1];
    return median;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An optional argument runs only the patterns whose names contain it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto texts = hostileTexts();

    // Reference: one literal word searched over every text.
    const ContentPatterns::Entry reference{QStringLiteral("reference"), QStringLiteral("Invoice"),
                                           Rx::NoOptions};
    double referenceSeconds = 0;
    for (const auto &[label, text] : texts)
        referenceSeconds = std::max(referenceSeconds, ContentPatterns::scan(reference, text).cpuSeconds);

    struct Result
    {
        QString name;
        QString text;
        double cpuSeconds = 0;
        double seconds = 0;
    };
    QList<Result> slowest;
    int patterns = 0;
    int failures = 0;
    for (const auto &entry : ContentPatterns::catalogue()) {
        if (!entry.name.contains(only))
            continue;
        ++patterns;
        Result worst{entry.name, {}, 0, 0};
        for (const auto &[label, text] : texts) {
            const Rx::ScanResult result = medianScan(entry, text);
            if (result.hitLimit || !result.valid)
                ++failures;
            if (result.cpuSeconds > worst.cpuSeconds)
                worst = Result{entry.name, label, result.cpuSeconds, result.seconds};
        }
        slowest << worst;
    }
    std::sort(slowest.begin(), slowest.end(),
              [](const Result &a, const Result &b) { return a.cpuSeconds > b.cpuSeconds; });

    std::printf("regex: %d patterns x %lld hostile texts of 200,000 characters\n", patterns,
                static_cast<long long>(texts.size()));
    // The five slowest, and every other pattern over the goal.
    for (qsizetype i = 0; i < slowest.size(); ++i) {
        if (i >= 5 && slowest[i].cpuSeconds * 1000 <= goalMs)
            break;
        std::printf("  %-36s CPU %7.1f ms  wall %7.1f ms  (%s)\n", qPrintable(slowest[i].name),
                    slowest[i].cpuSeconds * 1000, slowest[i].seconds * 1000,
                    qPrintable(slowest[i].text));
    }
    const Result &worst = slowest.first();
    std::printf("regex: slowest pattern %s: CPU %.1f ms (wall %.1f ms) on \"%s\"; literal search "
                "%.2f ms; ratio %.0fx\n",
                qPrintable(worst.name), worst.cpuSeconds * 1000, worst.seconds * 1000,
                qPrintable(worst.text), referenceSeconds * 1000,
                worst.cpuSeconds / std::max(referenceSeconds, 1e-9));
    const bool met = worst.cpuSeconds * 1000 <= goalMs;
    std::printf("regex: worst case per pattern, CPU time %.1f ms, goal <= %.0f ms: %s\n",
                worst.cpuSeconds * 1000, goalMs, met ? "met" : "missed");
    if (failures > 0)
        std::printf("regex: %d searches stopped at the engine's limits or did not compile\n", failures);
    return failures > 0 || !met ? 1 : 0;
}
