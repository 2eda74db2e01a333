// Writes tests/support/fixtures/receipt.heic, the HEIC receipt the tests copy on machines
// whose libheif has no encoder: marovel_heif_fixture <output path>.
#include "HeifFixture.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: marovel_heif_fixture <output.heic>\n");
        return 2;
    }
    if (!HeifFixture::write(QString::fromLocal8Bit(argv[1]), HeifFixture::receiptImage())) {
        std::fprintf(stderr, "marovel_heif_fixture: no HEVC encoder, or the file cannot be written\n");
        return 1;
    }
    return 0;
}
