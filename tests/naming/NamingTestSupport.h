#pragma once

#include "BrowserState.h"
#include "BrowserTestSupport.h"
#include "Defaults.h"
#include "FakeEngines.h"
#include "Localization.h"
#include "Namer.h"
#include "NamingTemplate.h"
#include "PaneState.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace NamingTest {

using namespace BrowserTest;

// The browser's naming operations on real folders, with the Chinese interface texts and
// the default naming template.
class BrowserNaming : public testing::Test
{
protected:
    ScopedLanguage uiLanguage;

    void SetUp() override
    {
        uiLanguage.set(QStringLiteral("zh-Hans"));
        Defaults::shared().remove(QStringLiteral("preReadEnabled"));
    }

    // Opens `folder` in the browser's active pane and waits for its listing.
    static void open(BrowserState &browser, const QString &folder)
    {
        browser.activePane()->go(folder, false);
        settle();
    }

    // Gives the named items of the active pane these suggestions, ticked.
    static void suggest(BrowserState &browser, const QList<std::pair<QString, QString>> &names)
    {
        for (const auto &[from, to] : names) {
            const QString path = browser.activePane()->current() + u'/' + from;
            browser.naming().setSuggestion(path, to);
            browser.naming().setAccept(path, true);
        }
    }

    static void applyAndWait(BrowserState &browser)
    {
        browser.naming().applyRenames();
        ASSERT_TRUE(waitUntil([&] { return !browser.scan().applying(); }));
        settle();
    }

    static void organizeAndWait(BrowserState &browser)
    {
        browser.naming().organize();
        ASSERT_TRUE(waitUntil([&] { return !browser.scan().scanning(); }, 120000));
        settle();
    }

    static void writeText(const QString &path, const QByteArray &text)
    {
        TestSupport::writeFile(path, text);
    }

    // The active pane's item of that name (a default item when there is none).
    static FileItem itemNamed(BrowserState &browser, const QString &name)
    {
        for (const FileItem &item : browser.activePane()->items()) {
            if (item.name == name)
                return item;
        }
        return FileItem();
    }
};

} // namespace NamingTest
