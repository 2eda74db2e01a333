// Rules-only proposals on documents as they arrive in a Downloads folder, read by the real
// extractor and recogniser: each must find the kind and the date the row states, hold the
// parts its name must hold, and lose nothing its current name says.
#include "NamingPin.h"
#include "NeverWorseCorpus.h"
#include "ScenarioDetector.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(NeverWorse, EveryDocumentKeepsWhatItsNameSays)
{
    const NamingPin pin;
    const QDir folder(TestSupport::root());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("downloads")));
    for (const NeverWorse::Document &document : NeverWorse::corpus()) {
        SCOPED_TRACE(document.label);
        const QString path = NeverWorse::write(document, folder.filePath(QStringLiteral("downloads")));
        const NeverWorse::Outcome outcome = NeverWorse::propose(path);
        const Proposal &p = outcome.proposal;
        const std::string shown = p.newName.toStdString() + " (" + p.reason.toStdString() + ")";

        EXPECT_EQ(outcome.match.kind, document.kind)
            << ScenarioKinds::rawValue(outcome.match.kind).toStdString() << " " << shown;
        EXPECT_EQ(NeverWorse::dateOf(p.newName), document.date) << shown;
        for (const QString &part : document.parts)
            EXPECT_TRUE(p.newName.contains(part)) << part.toStdString() << " in " << shown;
        if (!document.keptReason.isEmpty()) {
            EXPECT_FALSE(p.changed) << shown;
            EXPECT_EQ(p.reason, document.keptReason);
        } else {
            EXPECT_TRUE(p.changed) << shown;
        }
        EXPECT_EQ(NeverWorse::losses(p.oldName, p.newName, outcome.match.base, outcome.read.text),
                  QStringList{})
            << shown;
        // What the scenario card, the demo and the watch agent offer from the match alone.
        if (outcome.match.renameReady)
            EXPECT_EQ(outcome.match.datePrefix, document.date) << outcome.match.base.toStdString();
        EXPECT_EQ(NeverWorse::losses(document.file, outcome.match, outcome.read.text), QStringList{});
    }
}

TEST(NeverWorse, TheJudgementSeesEveryLoss)
{
    const NamingPin pin;
    using NeverWorse::losses;
    EXPECT_FALSE(losses("scan_20220917.pdf", "报销单.pdf", "报销单", "").isEmpty());
    EXPECT_FALSE(losses("INV-20417.txt", "2024-03-05_Northwind_发票.txt", "Northwind_发票", "").isEmpty());
    EXPECT_FALSE(losses("Keltrow_graph_search.pdf", "2021-02-03_paper.pdf", "paper", "").isEmpty());
    EXPECT_FALSE(losses("Screenshot_2022-06-14-09-41-07-512_com.example.app.png", "2022-06-14_截图.png",
                        "截图", "")
                     .isEmpty());
    // The copy day in place of the name's date.
    EXPECT_FALSE(losses("Screenshot from 2022-06-14 09-41-07.png", "2025-06-15_截图_09-41-07.png",
                        "截图_09-41-07", "Lin Wei\nSee you on Friday")
                     .isEmpty());
    // A person, the parties, an author and a topic, a title word.
    EXPECT_FALSE(losses("Resume_Jane_Doe.pdf", "2024-01-02_Jane_Doe.pdf", "Jane_Doe", "").isEmpty());
    EXPECT_FALSE(losses("Jane_Doe_blood_test_2023-03-14.pdf", "2023-03-14_Complete_Blood_Count_Report.pdf",
                        "Complete_Blood_Count_Report", "")
                     .isEmpty());
    EXPECT_FALSE(losses("NDA_Acme_Globex.txt", "2023-05-02_Mutual_Non-Disclosure_Agreement.txt",
                        "Mutual_Non-Disclosure_Agreement", "")
                     .isEmpty());
    EXPECT_FALSE(losses("Keltrow_linear_algebra_notes.pdf", "2022-10-03_Vector_Spaces_and_Linear_Maps.pdf",
                        "Vector_Spaces_and_Linear_Maps", "")
                     .isEmpty());
    EXPECT_FALSE(losses("张三_体检报告.txt", "2024-05-20_健康体检报告.txt", "健康体检报告", "").isEmpty());
    // Said again in other words: by their case, their initials, the kind, the date.
    EXPECT_EQ(losses("team-sync-notes.txt", "2023-04-11_Team_Sync_Notes.txt", "Team_Sync_Notes", ""),
              QStringList{});
    EXPECT_EQ(losses("NDA_Acme.txt", "2023-05-02_Acme_Non-Disclosure_Agreement.txt",
                     "Acme_Non-Disclosure_Agreement", ""),
              QStringList{});
    EXPECT_EQ(losses("boarding_MU5101.txt", "2024-03-12_China_Eastern_行程单_MU5101.txt",
                     "China_Eastern_行程单_MU5101", ""),
              QStringList{});
    EXPECT_EQ(losses("Northwind invoice March 2024.pdf", "2024-03-05_Northwind_Traders_发票_£45.pdf",
                     "Northwind_Traders_发票_£45", "Invoice Date: 2024-03-05"),
              QStringList{});
    // A name that said nothing of its own loses nothing; nor does a kept one.
    EXPECT_EQ(losses("IMG_2201.jpg", "2024-03-05_发票_$6.40.jpg", "发票_$6.40", ""), QStringList{});
    EXPECT_EQ(losses("download.pdf", "2021-02-03_paper.pdf", "paper", ""), QStringList{});
    EXPECT_EQ(losses("Keltrow_graph_search.pdf", "Keltrow_graph_search.pdf", "paper", ""), QStringList{});
    // The content's own date may replace a scanner's, but not a date a person wrote; a
    // period a person wrote stays.
    EXPECT_EQ(losses("scan_20220917.pdf", "2024-03-05_报销单.pdf", "报销单", "报销日期 2024-03-05"),
              QStringList{});
    EXPECT_FALSE(losses("Payslip March 2024 Northwind.pdf", "2024-04-05_Northwind_工资条.pdf", "Northwind_工资条",
                        "Pay Date: 2024-04-05")
                     .isEmpty());
    EXPECT_FALSE(losses("Northwind report Q3 2023.txt", "2023-10-02_Northwind_Report.txt", "Northwind_Report", "")
                     .isEmpty());
}

} // namespace
