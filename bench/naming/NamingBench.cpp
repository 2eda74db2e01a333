// Rules-only naming over the never-worse corpus:
//   naming_bench <folder>
// writes every document of the corpus into <folder>, proposes a name for each with no
// language model (read, detect, decide) and prints one tab-separated line per document:
//   <kind ok> <date ok> <name ok> <losses> <milliseconds> <label> <old name> → <proposed name>
// with 1 or 0 for the checks and the number of things the proposal lost against the old name.
#include "Localization.h"
#include "NeverWorseCorpus.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: naming_bench <folder>\n");
        return 2;
    }
    Loc::shared().setOverride(QStringLiteral("zh-Hans"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    for (const NeverWorse::Document &document : NeverWorse::corpus()) {
        const QString path = NeverWorse::write(document, folder);
        const NeverWorse::Outcome outcome = NeverWorse::propose(path);
        const Proposal &p = outcome.proposal;
        bool nameOk = document.keptReason.isEmpty() ? p.changed : !p.changed && p.reason == document.keptReason;
        for (const QString &part : document.parts)
            nameOk = nameOk && p.newName.contains(part);
        const int lost = int(NeverWorse::losses(p.oldName, p.newName, outcome.match.base, outcome.read.text).size());
        std::printf("%d\t%d\t%d\t%d\t%.1f\t%s\t%s → %s\n", outcome.match.kind == document.kind,
                    NeverWorse::dateOf(p.newName) == document.date, nameOk, lost, outcome.milliseconds,
                    document.label, qPrintable(p.oldName), qPrintable(p.newName));
    }
    return 0;
}
