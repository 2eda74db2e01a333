// Images: camera photos against screenshots from real image files, and one recognised
// image read end to end.
#include "DetectTestSupport.h"
#include "Extractor.h"
#include "NamingCore.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Writes a white test image into the test root in the given format and returns its path. It is
// drawn without text unless lines are given.
QString writeImage(const QString &name, const char *format, const QStringList &lines = {})
{
    // Without lines the image is a 64×48 blank; with lines it is 900 wide and 80 + 70 per line
    // tall, so four lines give 360 pixels.
    QImage image(lines.isEmpty() ? 64 : 900, lines.isEmpty() ? 48 : 80 + 70 * lines.size(),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A fixed face at 40 pixels keeps the drawn text the same on each run, so recognition reads
    // the same glyphs.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 80 + 70 * i, lines[i]);
    // Painting is ended before saving so that the drawing is finished in the image that gets
    // written.
    painter.end();
    const QString path = QDir(TestSupport::root()).filePath(name);
    // A non-fatal expectation: a failed save is reported, but the path is still returned.
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

// Adds an Exif camera make to a file already written, which is what tells the detector a camera
// took it.
void setCameraMake(const QString &path)
{
    // This Exiv2 interface is deprecated, hence the warning suppression around the include. The
    // path is encoded for the local file system.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // Inside a void helper, a failed assertion returns from the helper only; the calling test goes
    // on.
    ASSERT_TRUE(image.get());
    image->readMetadata();
    // The metadata is copied, changed and set back before anything is written to the file.
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Fujifilm");
    image->setExifData(exif);
    image->writeMetadata();
}

// Detects a real file as recognised image text, with a fake model that answers "Bluetooth
// settings". When calls is given, it receives how often the model was asked.
ScenarioMatch detectFile(const QString &path, const QString &text, int *calls = nullptr)
{
    FakeModel model(QStringLiteral("Bluetooth settings"));
    const ScenarioMatch m = ScenarioDetector::detect(path, text, ContentSource::imageOcr, "m",
                                                     model.describe());
    if (calls)
        *calls = model.calls();
    return m;
}

TEST(ImageDetection, CameraPhotoAgainstScreenshot)
{
    const Pinned pinned;
    const QString text = QStringLiteral("Bluetooth settings: Wi-Fi on, AirDrop off");

    // No camera in the metadata: a screenshot, dated by the file itself.
    const QString png = writeImage("IMG_0001.png", "PNG");
    int calls = 0;
    ScenarioMatch m = detectFile(png, text, &calls);
    EXPECT_EQ(m.kind, ScenarioKind::screenshot);
    EXPECT_EQ(calls, 1);
    // The model's answer, with its space turned into an underscore, follows the screenshot label.
    EXPECT_EQ(m.base, "截图_Bluetooth_settings");
    // Without capture metadata, the date comes from the file itself. The folder uses its first
    // seven characters, the year and month.
    EXPECT_EQ(m.datePrefix, Core::fileDate(png));
    EXPECT_EQ(m.folderHint, "截图/" + Core::fileDate(png).left(7));

    // A camera made it: the empty unknown, and nobody is asked.
    const QString photo = writeImage("IMG_0002.jpg", "JPEG");
    setCameraMake(photo);
    // Reuses calls; detectFile overwrites the value left from the screenshot.
    m = detectFile(photo, text, &calls);
    EXPECT_EQ(m, ScenarioMatch{});
    EXPECT_EQ(calls, 0);

    // A camera photo named as a screenshot is one by its name.
    const QString named = writeImage("Screenshot_2024-03-05.jpg", "JPEG");
    setCameraMake(named);
    // The name wins over the camera metadata.
    EXPECT_EQ(detectFile(named, text).kind, ScenarioKind::screenshot);

    // A photographed receipt is read by its text before any of this.
    EXPECT_EQ(detectFile(photo, "微信支付\n支付成功\n¥36.50\n交易时间 2024-03-05").kind,
              ScenarioKind::payment);
}

TEST(ImageDetection, APhotoOrAScanWithoutMetadataIsNoScreenshot)
{
    const Pinned pinned;
    const QString chat =
        QStringLiteral("Lin Wei\nAre we still on for Friday?\nYes, 7 pm at the usual place");
    struct Case
    {
        const char *name;
        const char *format;
        ScenarioKind kind;
    };
    // Messengers and scanning apps save pictures without the camera's metadata; the name
    // still says where they came from.
    const Case cases[] = {
        {"IMG_2201.jpg", "JPEG", ScenarioKind::unknown},
        {"IMG_20190101_101010.jpg", "JPEG", ScenarioKind::unknown},
        {"IMG-20190101-WA0001.jpg", "JPEG", ScenarioKind::unknown},
        {"IMG_E2201.JPG", "JPEG", ScenarioKind::unknown},
        {"DSC_0042.jpg", "JPEG", ScenarioKind::unknown},
        {"DSCN0042.JPG", "JPEG", ScenarioKind::unknown},
        {"PXL_20230105_101010123.jpg", "JPEG", ScenarioKind::unknown},
        {"MVIMG_20190101_101010.jpg", "JPEG", ScenarioKind::unknown},
        {"20230105_101010.jpg", "JPEG", ScenarioKind::unknown},
        {"WhatsApp Image 2023-01-05 at 10.11.12.jpeg", "JPEG", ScenarioKind::unknown},
        {"scan.jpg", "JPEG", ScenarioKind::unknown},
        {"Scan_0001.png", "PNG", ScenarioKind::unknown},
        {"扫描件_1.jpg", "JPEG", ScenarioKind::unknown},
        // Phones number their screenshots like photos, but never as JPEG.
        {"IMG_0001.png", "PNG", ScenarioKind::screenshot},
        {"Screenshot_20230105-101010.jpg", "JPEG", ScenarioKind::screenshot},
        {"chat.jpg", "JPEG", ScenarioKind::screenshot},
        {"scanner-settings.png", "PNG", ScenarioKind::screenshot},
        {"DSCovery.png", "PNG", ScenarioKind::screenshot},
    };
    // Each case writes a fresh blank image with no metadata, so only the name and the format can
    // decide between unknown and screenshot.
    for (const Case &c : cases) {
        const ScenarioMatch m = detectFile(writeImage(QString::fromUtf8(c.name), c.format), chat);
        EXPECT_EQ(m.kind, c.kind) << c.name << " " << ::testing::PrintToString(m);
    }
    // What the picture shows still decides first.
    const QString payment = QStringLiteral("微信支付\n支付成功\n¥36.50\n交易时间 2024-03-05");
    // A payment text decides the kind even under a camera-style JPEG name.
    EXPECT_EQ(detectFile(writeImage("IMG_2202.jpg", "JPEG"), payment).kind, ScenarioKind::payment);
}

TEST(ImageDetection, ARecognisedImageEndToEnd)
{
    const Pinned pinned(QStringLiteral("en"));
    const QString path = writeImage("scan.png", "PNG",
                                    {"INVOICE", "Invoice Number: 1042", "Bill To: Globex Corporation",
                                     "Total Due: $42.00"});
    // This must go through real recognition of the rendered lines; the next assertion stops the
    // test if it did not.
    const Extraction extraction = Extractor::extract(path, false);
    ASSERT_EQ(extraction.source, ContentSource::imageOcr);
    FakeModel model;
    const ScenarioMatch m = ScenarioDetector::detect(path, extraction.text, extraction.source, "m",
                                                     model.describe());
    // On failure, prints what recognition read, which is what went wrong most of the time.
    EXPECT_EQ(m.kind, ScenarioKind::invoice) << extraction.text.toStdString();
    EXPECT_EQ(m.conf, ScenarioMatch::Conf::medium); // recognised text is never high
    // Checked by containment only, since the recognised text can vary around the amount.
    EXPECT_TRUE(m.base.contains("$42")) << m.base.toStdString();
}

} // namespace

#pragma GCC diagnostic pop
