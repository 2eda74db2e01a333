// Journeys of the local model's state as a newcomer offline meets it: the first-run download
// fails at once (its only source refuses the connection), and the window says why, what to
// do, and what names are offered meanwhile.
#include "Journey.h"

#include "LocalLLM.h"
#include "Localization.h"
#include "MainWindow.h"
#include "SettingsLauncher.h"
#include "TestSupport.h"
#include "kit/Widgets.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsWindow.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace {

class ModelStateJourney : public Journey
{
protected:
    // The banner's failure text once the start-up download has failed.
    QString bannerFailure()
    {
        auto *text = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("modelBannerFailedText")));
        if (!waitUntil([&] { return text && text->isVisible(); }, 10000))
            return {};
        return text->text();
    }

    // Puts `bytes` in the models folder as the model the window would use, launches on a
    // folder with one note, and checks what the window says: the banner names the file and
    // tells `cause`; the note's card warns of it too, as the rules name the file.
    void expectToldAndRulesLabelKept(const QByteArray &bytes, const QString &cause)
    {
        const QString model = LocalLLM::modelsFolder() + u'/' + LocalLLM::file3B;
        TestSupport::writeFile(model, bytes);
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(model);
            LocalLLM::shared().resetModel().waitForFinished();
        });
        const QString docs = folder(QStringLiteral("Docs"));
        TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
        launch({docs});

        const QString banner = bannerFailure();
        ASSERT_FALSE(banner.isEmpty()) << "a model file that does not load is taken for a ready engine";
        EXPECT_TRUE(banner.contains(LocalLLM::file3B)) << banner.toStdString();
        EXPECT_TRUE(banner.contains(cause)) << banner.toStdString();

        click(rowCentre(QStringLiteral("note.txt")));
        // The card's warning line says the model is not there: the rules name the file.
        auto *card = qobject_cast<QLabel *>(find(QStringLiteral("setupFailedText")));
        ASSERT_TRUE(waitUntil([&] { return card && card->isVisible(); }, 5000)) << "the card takes the model as ready";
        EXPECT_TRUE(card->text().contains(cause)) << card->text().toStdString();
        if (auto *engine = qobject_cast<QLabel *>(find(QStringLiteral("engineText"))))
            EXPECT_NE(engine->text(), L("本地大脑已就绪"));
    }

    void TearDown() override
    {
        if (SettingsLauncher::window())
            SettingsLauncher::window()->close();
        Journey::TearDown();
    }
};

// The banner tells the cause in the interface language and what to do next, with the
// system's own text only as a detail; the file's card has the same warning line and a retry.
TEST_F(ModelStateJourney, TheMissingModelIsToldByCauseInTheBannerAndTheCard)
{
    const QString docs = folder(QStringLiteral("Docs"));
    TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
    launch({docs});

    const QString banner = bannerFailure();
    ASSERT_FALSE(banner.isEmpty()) << "the download did not fail in the banner";
    EXPECT_TRUE(banner.contains(L("连接被拒绝"))) << banner.toStdString();
    EXPECT_TRUE(banner.contains(L("请确认网络和服务可用、地址无误后重试"))) << "no next step: " << banner.toStdString();
    EXPECT_FALSE(banner.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << banner.toStdString();
    const QString detail = find(QStringLiteral("modelBannerFailed"))->toolTip();
    // Qt's own text (in the interface language when Qt has it translated) is the tooltip.
    EXPECT_FALSE(detail.isEmpty()) << "the system's text is not kept as a detail";

    click(rowCentre(QStringLiteral("note.txt")));
    auto *card = qobject_cast<QLabel *>(find(QStringLiteral("setupFailedText")));
    ASSERT_TRUE(waitUntil([&] { return card && card->isVisible(); }, 5000)) << "no model card for the file";
    EXPECT_TRUE(card->text().contains(L("连接被拒绝"))) << card->text().toStdString();
    EXPECT_FALSE(card->text().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << card->text().toStdString();
    auto *retry = qobject_cast<QAbstractButton *>(find(QStringLiteral("setupRetry")));
    EXPECT_TRUE(retry && retry->isVisible());
}

// A switch of the interface language while the window is open tells everything again in
// the new language: the banner's cause, the kinds in the list and the free space in the
// status bar, as they were told when they happened.
TEST_F(ModelStateJourney, ALanguageSwitchRetellsTheCauseTheKindsAndTheFreeSpace)
{
    const QString docs = folder(QStringLiteral("Docs"));
    TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
    launch({docs});
    ASSERT_TRUE(arrivedAt(docs));
    const QString before = bannerFailure();
    ASSERT_TRUE(before.contains(L("连接被拒绝"))) << before.toStdString();
    const auto shows = [&](const QString &text) {
        return waitUntil([&] { return visibleText(&window()).join(u'|').contains(text); }, 5000);
    };
    ASSERT_TRUE(shows(QStringLiteral("纯文本文档")));
    ASSERT_TRUE(shows(QStringLiteral(" 可用")));

    uiLanguage.set(QStringLiteral("en"));
    auto *banner = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("modelBannerFailedText")));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(waitUntil([&] { return banner->text().contains(QStringLiteral("The connection was refused")); }, 5000))
        << banner->text().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("Plain text document"))) << visibleText(&window()).join(u'|').toStdString();
    EXPECT_TRUE(shows(QStringLiteral(" available"))) << visibleText(&window()).join(u'|').toStdString();
    const QString shown = visibleText(&window()).join(u'|');
    EXPECT_FALSE(shown.contains(QStringLiteral("纯文本文档")) || shown.contains(QStringLiteral("可用"))
                 || shown.contains(QStringLiteral("连接被拒绝")))
        << shown.toStdString();
    uiLanguage.set(QStringLiteral("zh-Hans"));
}

// A file in the models folder that is no model at all is not a ready engine.
TEST_F(ModelStateJourney, AJunkModelFileIsToldAndTheRulesLabelStays)
{
    expectToldAndRulesLabelKept(QByteArray(4096, 'x'), L("不是 GGUF 格式"));
}

// Nor is one that starts like a model but does not load: the window says so once the load
// has failed.
TEST_F(ModelStateJourney, AModelFileThatFailsToLoadIsToldAndTheRulesLabelStays)
{
    expectToldAndRulesLabelKept(QByteArray("GGUF\x03\0\0\0", 8) + QByteArray(4096, '\0'), L("无法加载"));
}

// A retry that fails at once again shows that it works, then its outcome: the banner and
// the file's card each say so, though the cause is the same.
TEST_F(ModelStateJourney, ARetryShowsItWorksAndItsOutcome)
{
    const QString docs = folder(QStringLiteral("Docs"));
    TestSupport::writeFile(docs + QStringLiteral("/note.txt"), "a note");
    launch({docs});
    const QString before = bannerFailure();
    ASSERT_FALSE(before.isEmpty()) << "the download did not fail in the banner";
    auto *text = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("modelBannerFailedText")));

    auto *retry = qobject_cast<QAbstractButton *>(find(QStringLiteral("modelBannerRetry")));
    ASSERT_TRUE(retry && retry->isVisible());
    click(centre(retry));
    EXPECT_TRUE(waitUntil([&] { return retry->text() == L("正在重试…") && !retry->isEnabled(); }, 300))
        << "the banner's retry does not show that it works";
    ASSERT_TRUE(waitUntil([&] { return retry->isEnabled() && retry->text() == L("重试"); }, 5000));
    const QString after = text->text();
    EXPECT_NE(after, before) << "the outcome looks like nothing happened";
    EXPECT_TRUE(after.contains(L("连接被拒绝"))) << after.toStdString();

    click(rowCentre(QStringLiteral("note.txt")));
    auto *card = qobject_cast<QLabel *>(find(QStringLiteral("setupFailedText")));
    ASSERT_TRUE(waitUntil([&] { return card && card->isVisible(); }, 5000));
    auto *cardRetry = qobject_cast<QAbstractButton *>(find(QStringLiteral("setupRetry")));
    ASSERT_TRUE(cardRetry && cardRetry->isVisible());
    const QString cardBefore = card->text();
    click(centre(cardRetry));
    EXPECT_TRUE(waitUntil([&] { return cardRetry->text() == L("正在重试…") && !cardRetry->isEnabled(); }, 300))
        << "the card's retry does not show that it works";
    ASSERT_TRUE(waitUntil([&] { return cardRetry->isEnabled() && cardRetry->text() == L("重试"); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return card->text() != cardBefore; }, 2000)) << "the card's outcome looks unchanged";
}

// "检测" with no Ollama anywhere: the button shows that it checks, then the same "not found"
// comes back as a new answer.
TEST_F(ModelStateJourney, AProbeShowsItWorksAndItsOutcome)
{
    launch({folder(QStringLiteral("Docs"))});
    QWidget *page = openSettingsTab(L("智能助手"));
    ASSERT_TRUE(page) << "no AI settings page";
    auto *disclosure = page->findChild<QAbstractButton *>(QStringLiteral("advancedDisclosure"));
    ASSERT_TRUE(disclosure);
    click(centre(disclosure));
    auto *probe = page->findChild<QAbstractButton *>(QStringLiteral("probeOllama"));
    auto *connection = page->findChild<SettingsForm::StatusLabel *>(QStringLiteral("ollamaConnection"));
    ASSERT_TRUE(probe && connection);
    ASSERT_TRUE(waitUntil([&] { return probe->isVisible() && connection->isVisible(); }, 8000))
        << "the page's own probe did not answer";
    const QString before = connection->text();
    EXPECT_EQ(before, L("未检测到"));

    click(centre(probe));
    EXPECT_TRUE(waitUntil([&] { return probe->text() == L("正在检测…") && !probe->isEnabled(); }, 300))
        << "the probe does not show that it works";
    ASSERT_TRUE(waitUntil([&] { return probe->isEnabled() && probe->text() == L("检测"); }, 8000));
    const QString after = connection->text();
    EXPECT_NE(after, before) << "the outcome looks like nothing happened";
    EXPECT_TRUE(after.startsWith(L("未检测到"))) << after.toStdString();
}

// The settings page's own retry, as the banner's: it shows that it works, on the button and
// in the status line, then the outcome as a new attempt though the cause is the same.
TEST_F(ModelStateJourney, TheSettingsPageRetryShowsItWorksAndItsOutcome)
{
    launch({folder(QStringLiteral("Docs"))});
    ASSERT_FALSE(bannerFailure().isEmpty()) << "the download did not fail in the banner";
    QWidget *page = openSettingsTab(L("智能助手"));
    ASSERT_TRUE(page) << "no AI settings page";
    auto *retry = page->findChild<QAbstractButton *>(QStringLiteral("retryBrain"));
    auto *status = page->findChild<SettingsForm::StatusLabel *>(QStringLiteral("brainStatus"));
    ASSERT_TRUE(retry && status);
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible(); }, 5000)) << "the page offers no retry";
    const QString before = status->text();
    EXPECT_TRUE(before.contains(L("连接被拒绝"))) << before.toStdString();

    click(centre(retry));
    EXPECT_TRUE(waitUntil([&] { return retry->text() == L("正在重试…") && !retry->isEnabled(); }, 300))
        << "the page's retry does not show that it works";
    EXPECT_EQ(status->text(), L("正在重试…")) << "the status line still shows the old failure";
    ASSERT_TRUE(waitUntil([&] { return retry->isEnabled() && retry->text() == L("重试"); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return status->text() != L("正在重试…"); }, 2000));
    const QString after = status->text();
    EXPECT_NE(after, before) << "the outcome looks like nothing happened";
    EXPECT_TRUE(after.contains(L("连接被拒绝"))) << after.toStdString();
}

} // namespace
