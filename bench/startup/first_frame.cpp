// first-frame: starts a program and reports how long it took until the first drawn frame
// of its first top-level window, and its resident memory a while later.
//
//   first-frame [--timeout MS] [--settle MS] [--rows [--area L,T,R,B]] -- PROGRAM ARGS...
//
// Prints "<milliseconds> <resident KiB> <CPU ms to the frame> <CPU ms in all>" on stdout.
// The clock starts just before the program is started and stops at the first XDamage
// notification of a top-level window that has been mapped (MapNotify): the window is on
// screen and something was drawn into it. With --rows it stops at the first such
// notification after which the list area shows rows (see showsRows), not an empty or
// loading list: the same test for any program, over the part of its window where its
// list draws the start of each row (--area, in percent of the window: left, top, right,
// bottom; by default 40,30,95,85).
// Resident memory (VmRSS) is read --settle ms (default 3000) later. The program is then
// stopped by its process id (SIGTERM, SIGKILL after 2 s). CPU time is user + system: up
// to the frame from /proc (clock ticks), in all from wait4 when the program has ended.
// Needs an X display with the DAMAGE extension and no other client mapping windows (a
// private Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// User + system milliseconds the running process has used so far (all its threads).
double cpuSoFarMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the command name: state is field 3; utime and stime are 14 and 15.
    const char *p = text.c_str() + close + 2;
    unsigned long long utime = 0, stime = 0;
    for (int field = 3; field < 14; ++field)
        p = std::strchr(p, ' ') + 1;
    if (std::sscanf(p, "%llu %llu", &utime, &stime) != 2)
        return -1;
    return double(utime + stime) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

double cpuMs(const rusage &usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Stops the program; returns its CPU milliseconds in all, as wait4 reports them.
double stop(pid_t pid)
{
    rusage usage{};
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::wait4(pid, nullptr, WNOHANG, &usage) == pid)
            return cpuMs(usage);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::wait4(pid, nullptr, 0, &usage);
    return cpuMs(usage);
}

// The list area of a window, in percent of its width and height.
struct Area
{
    int left = 40, top = 30, right = 95, bottom = 85;
};

// Whether the list area of the window shows rows: at least three bands of lines that hold
// ink (four or more pixels unlike the area's most common colour), apart from each other.
// An empty or loading list is one colour, or shows a frame whose thin edges ink no line.
// Only a main window counts (600x400 or larger).
bool showsRows(Display *display, Window window, const Area &area)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    if (attributes.width < 600 || attributes.height < 400)
        return false; // a dialog or splash, not the main window
    const int x = attributes.width * area.left / 100, y = attributes.height * area.top / 100;
    const int width = attributes.width * area.right / 100 - x;
    const int height = attributes.height * area.bottom / 100 - y;
    if (width < 8 || height < 8)
        return false;
    XImage *image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    std::map<unsigned long, int> counts;
    for (int row = 0; row < height; row += 3)
        for (int column = 0; column < width; column += 3)
            ++counts[XGetPixel(image, column, row)];
    unsigned long background = 0;
    int most = -1;
    for (const auto &[pixel, count] : counts)
        if (count > most) {
            most = count;
            background = pixel;
        }
    int bands = 0;
    bool inBand = false;
    for (int row = 0; row < height; ++row) {
        int ink = 0;
        for (int column = 0; column < width && ink < 4; ++column)
            ink += XGetPixel(image, column, row) != background;
        const bool inked = ink >= 4;
        if (inked && !inBand)
            ++bands;
        inBand = inked;
    }
    XDestroyImage(image);
    if (std::getenv("FIRST_FRAME_DEBUG"))
        std::fprintf(stderr, "window %dx%d area %d,%d %dx%d bands %d\n", attributes.width,
                     attributes.height, x, y, width, height, bands);
    return bands >= 3;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0; // a window may vanish between its creation and our request
}

} // namespace

int main(int argc, char **argv)
{
    int timeoutMs = 20000;
    int settleMs = 3000;
    bool rows = false;
    Area area;
    int first = 1;
    for (; first < argc; ++first) {
        if (!std::strcmp(argv[first], "--rows"))
            rows = true;
        else if (!std::strcmp(argv[first], "--area") && first + 1 < argc)
            std::sscanf(argv[++first], "%d,%d,%d,%d", &area.left, &area.top, &area.right, &area.bottom);
        else if (!std::strcmp(argv[first], "--timeout") && first + 1 < argc)
            timeoutMs = std::atoi(argv[++first]);
        else if (!std::strcmp(argv[first], "--settle") && first + 1 < argc)
            settleMs = std::atoi(argv[++first]);
        else if (!std::strcmp(argv[first], "--")) {
            ++first;
            break;
        } else
            break;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: first-frame [--timeout MS] [--settle MS] [--rows [--area L,T,R,B]] -- PROGRAM ARGS...\n");
        return 2;
    }

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first-frame: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first-frame: the display has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        ::close(ConnectionNumber(display));
        // The program's own chatter stays out of this tool's output.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "first-frame: cannot start %s: %s\n", argv[first], std::strerror(errno));
        ::_exit(127);
    }

    // Damage is watched from a top-level window's creation on, so no drawing after its
    // mapping can slip by; only damage of a mapped window counts.
    std::set<Window> mapped;
    const int fd = ConnectionNumber(display);
    double elapsedMs = -1;
    double frameCpuMs = -1;
    while (elapsedMs < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root
                && !event.xcreatewindow.override_redirect) {
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped.insert(event.xmap.window);
            } else if (event.type == damageEvent + XDamageNotify) {
                const auto *damage = reinterpret_cast<XDamageNotifyEvent *>(&event);
                if (mapped.count(damage->drawable)) {
                    XDamageSubtract(display, damage->damage, None, None);
                    if (!rows || showsRows(display, damage->drawable, area)) {
                        elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                        frameCpuMs = cpuSoFarMs(pid);
                        break;
                    }
                    continue;
                }
                XDamageSubtract(display, damage->damage, None, None);
            }
        }
        if (elapsedMs >= 0)
            break;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first-frame: %s ended before showing a window\n", argv[first]);
            return 1;
        }
        if (Clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
            std::fprintf(stderr, "first-frame: no frame within %d ms\n", timeoutMs);
            stop(pid);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval wait{0, 5000};
        ::select(fd + 1, &fds, nullptr, nullptr, &wait);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = residentKiB(pid);
    const double allCpuMs = stop(pid);
    XCloseDisplay(display);
    std::printf("%.1f %ld %.0f %.0f\n", elapsedMs, rss, frameCpuMs, allCpuMs);
    return rss < 0 ? 1 : 0;
}
