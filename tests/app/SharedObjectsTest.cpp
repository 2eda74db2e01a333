// The process-wide objects start over between tests: each one that keeps state registers a
// reset, and a new one that does not is noticed here.
#include "AppHooks.h"
#include "CollaborationStore.h"
#include "ContentIndex.h"
#include "Defaults.h"
#include "FileJobs.h"
#include "FileReadings.h"
#include "Integration.h"
#include "LocalLLM.h"
#include "Localization.h"
#include "ModelDownload.h"
#include "NamingTemplate.h"
#include "OnlineOnly.h"
#include "Resettable.h"
#include "Store.h"
#include "TestSupport.h"
#include "UndoLog.h"
#include "UndoRecorder.h"
#include "Updater.h"
#include "Volumes.h"
#include "WatchAgent.h"
#include "Workspace.h"
#include "preview/QuickLook.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every shared object that keeps state, by the name it registers under, and how to make it.
const QList<QPair<QString, std::function<void()>>> &withReset()
{
    // Each entry's function calls `shared()`, which makes the object and lets it register its
    // reset. The names must match the ones used with `Resettable`.
    static const QList<QPair<QString, std::function<void()>>> list{
        {"Defaults", [] { Defaults::shared(); }},
        {"Loc", [] { Loc::shared(); }},
        {"UndoLog", [] { UndoLog::shared(); }},
        {"UndoRecorder", [] { UndoRecorder::shared(); }},
        {"CollaborationStore", [] { CollaborationStore::shared(); }},
        {"FileJobs", [] { FileJobs::shared(); }},
        {"WatchAgent", [] { WatchAgent::shared(); }},
        {"FileReadings", [] { FileReadings::shared(); }},
        {"Store", [] { Store::shared(); }},
        {"QuickLook", [] { QuickLook::shared(); }},
        {"OnlineOnly", [] { OnlineOnly::shared(); }},
        {"Updater", [] { Updater::shared(); }},
        {"AppHooks", [] { AppHooks::shared(); }},
        {"NamingStore", [] { NamingStore::shared(); }},
        {"LocalLLM", [] { LocalLLM::shared(); }},
        {"ModelDownload", [] { ModelDownload::shared(); }},
        {"ContentIndex", [] { ContentIndex::shared(); }},
    };
    return list;
}

// The shared objects that keep nothing a test could leave behind, and why.
const QHash<QString, const char *> &withoutState()
{
    // Maps each shared class that has no reset to the reason it needs none. The first test
    // requires every scanned class to appear here or in `withReset`.
    static const QHash<QString, const char *> list{
        {"WorkspaceRegistry", "reads its file afresh at every call"},
        {"ContentIndexSource", "forwards to ContentIndex"},
        {"VolumeMonitor", "mirrors the machine's mounts; tests install scoped fakes"},
        {"IntegrationChanges", "only relays a signal"},
        {"ForegroundRegistry", "forgets each widget as it is destroyed"},
    };
    return list;
}

// The class of every `shared()` accessor in the product's sources, by its return type.
QSet<QString> sharedAccessorsInSources()
{
    // Captures the class in declarations such as `static Defaults &shared()` and `static
    // std::shared_ptr<OnlineOnly> shared()`; both capture the class name.
    static const QRegularExpression accessor(
        QStringLiteral(R"(static\s+(?:std::shared_ptr<\s*)?(\w+)\s*>?\s*[&*]?\s*shared\(\))"));
    QSet<QString> classes;
    for (const char *folder : {"MarovelCore", "Ondrel"}) {
        QDirIterator files(QStringLiteral(MAROVEL_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be opened is skipped instead of failing the scan.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = accessor.globalMatch(text); match.hasNext();)
                classes << match.next().captured(1);
        }
    }
    return classes;
}

// Reports every path as online-only and ignores download requests. Installing it makes the
// online-only object differ observably from the default one.
class AllOnline : public OnlineOnly
{
public:
    bool isOnlineOnly(const QString &) const override { return true; }
    void startDownloading(const QString &) override {}
    void materialize(const QString &) override {}
};

// New home, configuration and data folders, as the next test gets, then the resets.
void startOverInFreshFolders()
{
    const QString home = TestSupport::makeFolder(QStringLiteral("next/home"));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", TestSupport::makeFolder(QStringLiteral("next/home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", TestSupport::makeFolder(QStringLiteral("next/home/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", TestSupport::makeFolder(QStringLiteral("next/home/.cache")).toUtf8());
    qputenv("MAROVEL_HOME", TestSupport::makeFolder(QStringLiteral("next/marovel-home")).toUtf8());
    // The environment is changed before the resets run, so objects that derive paths from it pick
    // up the new folders.
    Resettable::resetAll();
}

} // namespace

TEST(SharedObjects, EveryAccessorInTheSourcesIsListedHere)
{
    const QSet<QString> found = sharedAccessorsInSources();
    // An empty scan, for example of a wrong source folder, would otherwise pass both loops without
    // checking anything.
    ASSERT_FALSE(found.isEmpty());
    QSet<QString> listed(withoutState().keyBegin(), withoutState().keyEnd());
    // The classes that have resets are added to the stateless ones, so each scanned class may
    // appear in either list.
    for (const auto &[name, make] : withReset())
        listed << name;
    for (const QString &name : found)
        EXPECT_TRUE(listed.contains(name))
            << name.toStdString() << "::shared() is new: register a reset for it (Resettable::add) "
            << "and list it here, or list it as keeping no state";
    for (const QString &name : listed)
        EXPECT_TRUE(found.contains(name)) << name.toStdString() << " has no shared() any more";
}

TEST(SharedObjects, EachOneWithStateRegistersItsReset)
{
    // The objects are made first, so each has had the chance to register its reset.
    for (const auto &[name, make] : withReset())
        make();
    const QStringList registered = Resettable::names();
    for (const auto &[name, make] : withReset())
        EXPECT_EQ(registered.count(name), 1) << name.toStdString();
    for (const QString &name : registered)
        EXPECT_FALSE(withoutState().contains(name)) << name.toStdString();
}

TEST(SharedObjects, WhatATestChangesIsGoneAfterTheResets)
{
    const QString folder = TestSupport::makeFolder(QStringLiteral("pinned"));
    // Becomes null when the reset destroys the preview window object.
    QPointer<QuickLook> previewWindow;
    struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<bool()> isFresh;
    };
    const QList<Case> cases{
        {"a setting", [] { Defaults::shared().setValue(QStringLiteral("someSetting"), 1); },
         [] { return !Defaults::shared().value(QStringLiteral("someSetting")).isValid(); }},
        {"the interface language",
         [] {
             // Chooses whichever language differs from the system's, so the override can be seen
             // and its removal detected.
             Loc::shared().setOverride(Loc::resolveSystem() == u"en" ? QStringLiteral("zh-Hans")
                                                                    : QStringLiteral("en"));
         },
         [] { return Loc::shared().language() == Loc::resolveSystem(); }},
        {"the undo log's folder", [] { UndoLog::shared(); },
         [] { return UndoLog::shared().path().startsWith(TestSupport::root() + "/next/"); }},
        {"a collaboration error", [] { CollaborationStore::shared().setLastError(QStringLiteral("broken")); },
         [] { return CollaborationStore::shared().lastError().isEmpty(); }},
        {"refused file jobs", [] { FileJobs::shared().refuseNew(); },
         [] { return !FileJobs::shared().isRefusing(); }},
        {"a running agent", [] { WatchAgent::shared().start(); },
         [] { return !WatchAgent::shared().isRunning(); }},
        {"a pin", [folder] { Store::shared().togglePin(folder); },
         [] { return Store::shared().pins().isEmpty(); }},
        {"the preview window", [&previewWindow] { previewWindow = &QuickLook::shared(); },
         [&previewWindow] { return previewWindow.isNull(); }},
        {"an online-only query", [] { OnlineOnly::setShared(std::make_shared<AllOnline>()); },
         [] { return !OnlineOnly::shared()->isOnlineOnly(QStringLiteral("/")); }},
        {"paths opened without a window", [folder] { AppHooks::shared().openExternal({folder}); },
         [] { return AppHooks::shared().pending().isEmpty(); }},
        {"the naming template",
         [] {
             NamingTemplate changed;
             // Differs from a default-built template only in having no date position.
             changed.datePosition = NamingTemplate::DatePosition::none;
             NamingStore::shared().setTemplate(changed);
         },
         [] { return NamingStore::shared().currentTemplate() == NamingTemplate(); }},
    };
    for (const Case &c : cases)
        c.change();
    // Each change is confirmed to have taken effect first, so a fresh check passing after the
    // resets shows the reset did something.
    for (const Case &c : cases)
        EXPECT_FALSE(c.isFresh()) << c.name << ": the change did not take";
    // The Store's pending writes are flushed while the old folders are still in place, before the
    // folders change.
    Store::shared().flush();
    startOverInFreshFolders();
    for (const Case &c : cases)
        EXPECT_TRUE(c.isFresh()) << c.name << ": kept after the resets";
}
