/*
 * Tests the display helpers: byte sizes in binary units, dates in local time shortened to fit a
 * column, names and icons for well-known places (including the user's own XDG folders), and colour
 * tag names and colours. Several tests switch the interface language with ScopedLanguage. The size
 * test sets a German Qt default locale and C numeric locale, then restores both, so a decimal
 * comma would show up as a failure.
 */
#include "DisplayHelpers.h"
#include "FileItem.h"
#include "FilesTestSupport.h"
#include "ScopedLanguage.h"
#include "TestSupport.h"
#include "Trash.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {


TEST(DisplayHelpers, SizesUseBinaryUnitsAndAFullStop)
{
    // Zero and negative sizes give no text. Each step of 1024 moves up one unit, so 1536 / 1024 =
    // 1.5 gives "1.5 KB". TB is the largest unit, so 2048 TB stays in TB.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, ""},
                 {-5, ""},
                 {1, "1 B"},
                 {1023, "1023 B"},
                 {1024, "1.0 KB"},
                 {1536, "1.5 KB"},
                 {1024 * 1024, "1.0 MB"},
                 {qint64(1) << 40, "1.0 TB"},
                 {qint64(2048) << 40, "2048.0 TB"}};
    // The decimal point stays a full stop whatever the locale says.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copies the current name now, because a later setlocale call may overwrite the buffer it
    // returned.
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto &c : cases)
        EXPECT_EQ(sizeStr(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    // Both locales are restored even when an expectation fails, because EXPECT_EQ does not return
    // early; later tests then see the previous ones.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
}

TEST(DisplayHelpers, DatesInLocalTimeAndNoneForTheDistantPast)
{
    EXPECT_EQ(dateStr(FileItem::distantPast()), QString());
    EXPECT_EQ(dateStr(QDateTime()), QString());
    // The seconds are dropped, not rounded: 09:07:59 shows as 09:07.
    EXPECT_EQ(dateStr(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59), Qt::LocalTime)),
              "2024-03-05 09:07");
    const QDateTime utc(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC);
    // A UTC time is shown in local time, so the expected text is computed from the zone the test
    // runs in.
    EXPECT_EQ(dateStr(utc), utc.toLocalTime().toString("yyyy-MM-dd HH:mm"));
}

// A date in a narrow column drops its time, then its century, and is never cut inside.
TEST(DisplayHelpers, ADateTakesItsLongestFormThatFits)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 7), Qt::LocalTime);
    // A size that gives fractional advances: the width a text needs is its advance rounded
    // up, never down.
    QFont font = QGuiApplication::font();
    font.setPointSizeF(9.3);
    const QFontMetricsF metrics(font);
    // A text fits exactly when the column is its rounded-up advance. One pixel less must force the
    // next shorter form.
    const auto width = [&](const char *text) { return int(std::ceil(metrics.horizontalAdvance(QString::fromLatin1(text)))); };
    const struct
    {
        int width;
        const char *text;
    } cases[] = {
        {1000, "2024-03-05 09:07"},
        {width("2024-03-05 09:07"), "2024-03-05 09:07"},
        {width("2024-03-05 09:07") - 1, "2024-03-05"},
        {width("2024-03-05"), "2024-03-05"},
        {width("2024-03-05") - 1, "24-03-05"},
        {0, "24-03-05"}, // the shortest form, whole, when nothing fits
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateStrWithin(date, metrics, c.width), QString::fromLatin1(c.text)) << c.width;
    // A date in the distant past gives no text however wide the column is.
    EXPECT_EQ(dateStrWithin(FileItem::distantPast(), metrics, 1000), QString());
}

TEST(DisplayHelpers, PlacesByTheirWellKnownNames)
{
    const QString home = QDir::homePath();
    // The root volume may have no label, and then a fixed name stands in for it.
    const QString rootLabel = QStorageInfo::root().name();
    const struct
    {
        QString path;
        const char *zh, *en, *icon;
    } cases[] = {
        {home, "个人", "Home", "user-home"},
        {home + "/", "个人", "Home", "user-home"},
        {"/work/project/Downloads", "下载", "Downloads", "folder-download"},
        {home + "/Desktop", "桌面", "Desktop", "user-desktop"},
        {"/srv/Documents/", "文稿", "Documents", "folder-documents"},
        {"/Applications", "应用程序", "Applications", "applications-other"},
        {"/srv/data/Invoices", "Invoices", "Invoices", "folder"},
        {Trash::filesFolder() + "/", "废纸篓", "Trash", "user-trash"},
        {"/srv/data/files", "files", "files", "folder"},
    };
    for (const char *language : {"zh-Hans", "en"}) {
        ScopedLanguage scoped(language);
        const bool zh = QByteArray(language) == "zh-Hans";
        for (const auto &c : cases) {
            EXPECT_EQ(displayName(c.path), QString::fromUtf8(zh ? c.zh : c.en))
                << c.path.toStdString();
            EXPECT_EQ(locIcon(c.path), QString::fromLatin1(c.icon)) << c.path.toStdString();
        }
        EXPECT_EQ(displayName("/"),
                  rootLabel.isEmpty() ? (zh ? "文件系统" : "File System") : rootLabel);
        EXPECT_EQ(locIcon("/"), "folder");
    }
}

TEST(DisplayHelpers, TheUsersOwnXdgFoldersAreKnownWhateverTheirNames)
{
    const QString home = QDir::homePath();
    // Maps the desktop and download folders to non-English names. With English chosen, they must
    // still show as Desktop and Downloads.
    TestSupport::writeFile(
        qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs",
        "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    QDir().mkpath(home + "/桌面");
    QDir().mkpath(home + "/Téléchargements");
    ScopedLanguage en("en");
    EXPECT_EQ(displayName(home + "/桌面"), "Desktop");
    EXPECT_EQ(locIcon(home + "/桌面"), "user-desktop");
    EXPECT_EQ(displayName(home + "/Téléchargements"), "Downloads");
    EXPECT_EQ(displayName(home + "/Music"), "Music");
}

TEST(DisplayHelpers, ColourTagsHaveNamesAndColours)
{
    const QColor secondary = QGuiApplication::palette().color(QPalette::PlaceholderText);
    const char *colours[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};
    const char *zh[] = {"红", "橙", "黄", "绿", "蓝", "紫", "灰"};
    // Collects RGB values, so a final size of 7 proves that all seven colours differ.
    QSet<QRgb> seen;
    for (int i = 0; i < 7; ++i) {
        {
            ScopedLanguage scoped("zh-Hans");
            EXPECT_EQ(tagDisplay(colours[i]), QString::fromUtf8(zh[i]));
        }
        ScopedLanguage scoped("en");
        EXPECT_EQ(tagDisplay(colours[i]), QString::fromLatin1(colours[i]));
        EXPECT_NE(tagColor(colours[i]), secondary) << colours[i];
        seen.insert(tagColor(colours[i]).rgb());
    }
    EXPECT_EQ(seen.size(), 7);
    EXPECT_EQ(tagDisplay("Important"), "Important");
    // Matching is exact: "gray" differs from "Gray", and a translated name or an empty string also
    // falls back to the placeholder colour.
    for (const char *other : {"Important", "gray", "红", ""})
        EXPECT_EQ(tagColor(other), secondary) << other;
}

} // namespace
