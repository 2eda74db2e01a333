// The icon grid over a folder of mixed media, scrolled page by page from top to end,
// waiting on each page until every thumbnail in view is drawn (offscreen).
//   thumbs_bench make <folder> <count> <video>   writes JPEG, HEIC and PDF files and
//                                                copies of the given video, mixed
//   thumbs_bench scroll <folder>                 prints "wall-ms cpu-ms children-cpu-ms
//                                                longest-stall-ms pages longest-gap-ms",
//                                                the gap counting the time the GUI thread
//                                                waited for a processor too
// With MAROVEL_STALL_TRACE set, scroll also prints to standard error the GUI thread's call
// stacks during its longest stalls (StallSampler).
#include "BrowserState.h"
#include "HeifFixture.h"
#include "PaneState.h"
#include "StallSampler.h"
#include "ThumbnailRequests.h"
#include "WorkerPools.h"
#include "list/FileIconView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/resource.h>

namespace {

QImage picture(int i)
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 37 % 360, 160, 220));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(100);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    return image;
}

bool writePdf(const QString &path, int i)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 3), QColor::fromHsv(i * 53 % 360, 200, 200));
    QFont font = painter.font();
    font.setPointSize(24);
    painter.setFont(font);
    painter.drawText(QRect(0, writer.height() / 2, writer.width(), writer.height() / 4), Qt::AlignCenter,
                     QStringLiteral("Document %1").arg(i));
    return true;
}

// Per ten files: five JPEG photos, two HEIC photos, two PDF documents and one video.
int make(const QString &folder, int count, const QString &video)
{
    QDir().mkpath(folder);
    const bool heic = HeifFixture::canEncode();
    for (int i = 0; i < count; ++i) {
        const QString base = QStringLiteral("%1/f%2").arg(folder).arg(i, 5, 10, QChar('0'));
        bool ok = true;
        switch (i % 10) {
        case 0: case 2: case 4: case 6: case 8:
            ok = picture(i).save(base + ".jpg", "JPEG", 85);
            break;
        case 1: case 5:
            ok = heic ? HeifFixture::write(base + ".heic", picture(i)) : picture(i).save(base + ".jpg", "JPEG", 85);
            break;
        case 3: case 7:
            ok = writePdf(base + ".pdf", i);
            break;
        case 9:
            ok = video.isEmpty() ? picture(i).save(base + ".png", "PNG") : QFile::copy(video, base + ".mp4");
            break;
        }
        if (!ok) {
            std::fprintf(stderr, "thumbs_bench: cannot write %s\n", qPrintable(base));
            return 1;
        }
    }
    return 0;
}

// Notes the first paint of a widget.
struct PaintSeen : QObject
{
    explicit PaintSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || event->type() == QEvent::Paint;
        return false;
    }
    bool seen = false;
};

// The time the calling thread has spent runnable but waiting for a processor, in ns (the
// second field of its schedstat); 0 where the kernel does not keep it.
qint64 runQueueWait()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int scroll(const QString &folder)
{
    BrowserState state;
    state.setViewMode(ViewMode::Icon);
    PaneState *pane = state.activePane();
    bool listed = false;
    QObject::connect(pane, &PaneState::listed, pane, [&] { listed = true; });
    pane->go(folder, false);
    while (!listed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    FileIconView grid(state);
    grid.resize(1280, 800);
    grid.show();
    auto *requests = grid.findChild<ThumbnailRequests *>();
    if (!requests)
        return 1;
    // The window's first layout and paint are not part of scrolling: done before measuring.
    PaintSeen firstPaint(grid.viewport());
    while (!firstPaint.seen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The GUI thread's longest stall: the longest gap between two turns of a timer that
    // wants to run every 2 ms, less the time the thread waited for a processor. On a loaded
    // machine the scheduler lends the processor to other programs; that is not the GUI
    // thread blocking, while its own work and its waits on disks or locks are.
    QElapsedTimer beat;
    beat.start();
    qint64 lastBeat = 0, lastQueued = 0, longestStall = 0, longestGap = 0;
    std::optional<StallSampler> sampler;
    if (qEnvironmentVariableIsSet("MAROVEL_STALL_TRACE"))
        sampler.emplace(std::chrono::milliseconds(12));
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sampler)
            sampler->beat();
        const qint64 now = beat.nsecsElapsed(), queued = runQueueWait();
        longestGap = std::max(longestGap, now - lastBeat);
        longestStall = std::max(longestStall, now - lastBeat - (queued - lastQueued));
        lastBeat = now;
        lastQueued = queued;
    });

    const double cpuStart = cpuMs(RUSAGE_SELF), childrenStart = cpuMs(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    lastBeat = beat.nsecsElapsed();
    lastQueued = runQueueWait();
    ticker.start();
    QScrollBar *bar = grid.verticalScrollBar();
    int pages = 0;
    const auto waitDrawn = [&] {
        // Painting asks for the cells in view; done once nothing is queued or running. The
        // loop sleeps between events (the ticker wakes it), so the bench burns no processor.
        do {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } while (requests->queued() > 0 || requests->running() > 0);
        QCoreApplication::processEvents(); // the last repaint
    };
    for (;;) {
        ++pages;
        grid.viewport()->update();
        waitDrawn();
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    }
    ticker.stop();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const auto beyondBeat = [](qint64 gap) { return std::max<qint64>(0, gap - 2'000'000) / 1e6; };
    std::printf("%.1f %.1f %.1f %.2f %d %.2f\n", wallMs, cpuMs(RUSAGE_SELF) - cpuStart,
                cpuMs(RUSAGE_CHILDREN) - childrenStart, beyondBeat(longestStall), pages,
                beyondBeat(longestGap));
    if (sampler)
        sampler->report(stderr, 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WorkerPools::startQtPoolThreads(); // as the application does
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (args.size() >= 4 && mode == u"make")
        return make(args[2], args[3].toInt(), args.value(4));
    if (args.size() == 3 && mode == u"scroll")
        return scroll(args[2]);
    std::fprintf(stderr, "usage: thumbs_bench make <folder> <count> [video] | scroll <folder>\n");
    return 2;
}
