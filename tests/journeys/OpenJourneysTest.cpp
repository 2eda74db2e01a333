#include "Journey.h"
#include "Applications.h"
#include "Opener.h"
#include "TestSupport.h"
#include "kit/Widgets.h"

#include <QAbstractButton>
#include <QDir>
#include <QUrl>

#include <future>
#include <optional>

namespace {

// Opening files whose type no application opens, or whose application will not start.
class OpenJourney : public Journey
{
protected:
    void TearDown() override
    {
        if (m_path)
            qputenv("PATH", *m_path);
        Journey::TearDown();
    }

    // Programs are looked up in an empty folder until the journey ends: no terminal is found.
    void findNoPrograms()
    {
        if (!m_path)
            m_path = qgetenv("PATH");
        qputenv("PATH", folder(QStringLiteral("no-programs")).toUtf8());
    }

    QString statusShown() const
    {
        auto *label = qobject_cast<Kit::ElidingLabel *>(find(QStringLiteral("statusText")));
        return label && label->isVisible() ? label->text() : QString();
    }

    // The status line's Open With button, when it is shown.
    QAbstractButton *openWithOffered() const
    {
        auto *button = qobject_cast<QAbstractButton *>(find(QStringLiteral("statusOpenWith")));
        return button && button->isVisible() ? button : nullptr;
    }

    // A folder below the home holding `file`, shown in the window.
    QString showFolderWith(const QString &file)
    {
        const QString root = folder(QStringLiteral("Open"));
        TestSupport::writeFile(root + u'/' + file, "x");
        launch({root});
        EXPECT_TRUE(arrivedAt(root));
        return root;
    }

private:
    std::optional<QByteArray> m_path;
};

// A file of a type no application is listed for: the status line says so and offers no
// Open With, which would have nothing to list.
TEST_F(OpenJourney, AFileNoApplicationListsOffersNoOpenWith)
{
    const QStringList forAnyFile = std::async(std::launch::async, [] {
        return Applications::forMimeType(QStringLiteral("application/octet-stream"));
    }).get();
    if (!forAnyFile.isEmpty())
        GTEST_SKIP() << "this desktop has applications that open any file";
    showFolderWith(QStringLiteral("blob.mvnone"));
    Opener::ScopedHandler nothingOpens([](const QUrl &) { return false; });

    click(rowCentre(QStringLiteral("blob.mvnone")));
    press(Qt::Key_Return);
    const QString said = QStringLiteral("没有能打开这类文件的应用：“blob.mvnone”");
    EXPECT_TRUE(waitUntil([&] { return statusShown() == said; }, 5000)) << statusShown().toStdString();
    settle();
    EXPECT_FALSE(openWithOffered()) << "Open With offered with nothing to list";
}

// The default application runs in a terminal and there is none: the status line gives
// GIO's reason in the window's language, the file's name last, instead of claiming that
// no application opens the file.
TEST_F(OpenJourney, ADefaultApplicationThatCannotStartSaysWhy)
{
    showFolderWith(QStringLiteral("notes.mvterm"));
    findNoPrograms(); // GIO finds no terminal

    click(rowCentre(QStringLiteral("notes.mvterm")));
    press(Qt::Key_Return);
    const QString said = QStringLiteral("“Marovel Terminal Tool”要在终端里运行，但系统中没有终端，未能打开“notes.mvterm”");
    EXPECT_TRUE(waitUntil([&] { return statusShown() == said; }, 5000)) << statusShown().toStdString();
    EXPECT_FALSE(openWithOffered());
}

// "Open in Terminal" with no terminal installed says so instead of doing nothing.
TEST_F(OpenJourney, OpenInTerminalWithoutATerminalSaysSo)
{
    const QString root = folder(QStringLiteral("Open"));
    QDir().mkpath(root + QStringLiteral("/Projects"));
    launch({root});
    ASSERT_TRUE(arrivedAt(root));
    findNoPrograms();

    click(rowCentre(QStringLiteral("Projects")));
    QWidget *tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = find(QStringLiteral("tileTerminal"))) && tile->isVisible(); }));
    click(centre(tile));
    const QString said = QStringLiteral("没有找到终端程序，未能在终端打开“Projects”");
    EXPECT_TRUE(waitUntil([&] { return statusShown() == said; }, 5000)) << statusShown().toStdString();
}

} // namespace
