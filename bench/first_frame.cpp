// first_frame [--hold SETTLE SPAN] -- program args...
// Starts the program and reports, on one line, the milliseconds from just before its start to
// the moment its first window on the X server ($DISPLAY) shows the benchmark picture
// (bare_window --write-png), and its peak resident memory in KiB:
//   frame_ms=123.4 maxrss_kib=40000
// The window is found by its MapNotify on the root (run without a window manager) and its
// pixels are read back until five points of the picture are there, so what is timed is a
// painted frame as the server holds it, not a request to paint. With --hold, the program then
// runs SETTLE more seconds and its CPU time (all threads) over the next SPAN seconds is added
// as idle_cpu_pct. The program is then ended (SIGTERM).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The picture bare_window writes: red grows to the right, green downwards, blue fixed.
unsigned long Expected(int x, int y) {
    const unsigned long r = static_cast<unsigned long>(x * 255 / 639), g = static_cast<unsigned long>(y * 255 / 479);
    return (r << 16) | (g << 8) | 0x5Au;
}

bool ShowsPicture(Display* display, Window window) {
    static const int kPoints[][2] = {{10, 10}, {630, 10}, {320, 240}, {10, 470}, {630, 470}};
    for (const auto& p : kPoints) {
        XImage* image = XGetImage(display, window, p[0], p[1], 1, 1, AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFu;
        XDestroyImage(image);
        if (pixel != Expected(p[0], p[1])) return false;
    }
    return true;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Seconds the process (all its threads) has run on a CPU: the scheduler's own count in
// nanoseconds, finer than the 10 ms ticks of /proc/PID/stat that a quiet process is sampled by.
double CpuSeconds(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    double nanoseconds = 0;
    bool counted = false;
    for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double own = 0;
        if (schedstat >> own) {
            nanoseconds += own;
            counted = true;
        }
    }
    if (counted) return nanoseconds / 1e9;
    std::ifstream stat(process + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i >= 14) ticks += std::stol(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    double settle = 0, span = 0;
    if (arg + 2 < argc && std::strcmp(argv[arg], "--hold") == 0) {
        settle = std::atof(argv[arg + 1]);
        span = std::atof(argv[arg + 2]);
        arg += 3;
    }
    if (arg < argc && std::strcmp(argv[arg], "--") == 0) ++arg;
    if (arg >= argc) {
        std::fprintf(stderr, "usage: first_frame [--hold SETTLE SPAN] -- program args...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[arg], argv + arg);
        _exit(127);
    }
    Window window = 0;
    double frame = -1;
    const double deadline = start + 20000;
    while (frame < 0 && Now() < deadline) {
        if (!window) {
            // Waits for the server's next event, a little at a time, so the deadline holds
            // when no window ever comes.
            if (!XPending(display)) {
                pollfd server{ConnectionNumber(display), POLLIN, 0};
                poll(&server, 1, 100);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root) continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.width == 640 &&
                attributes.height == 480)
                window = event.xmap.window;
            continue;
        }
        if (ShowsPicture(display, window))
            frame = Now() - start;
        else
            usleep(200);
    }
    double cpu = -1;
    if (frame >= 0 && span > 0) {
        usleep(static_cast<useconds_t>(settle * 1e6));
        const double before = CpuSeconds(pid);
        usleep(static_cast<useconds_t>(span * 1e6));
        cpu = (CpuSeconds(pid) - before) / span * 100.0;
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    XCloseDisplay(display);
    if (frame < 0) {
        std::fprintf(stderr, "first_frame: no picture shown within 20 s\n");
        return 1;
    }
    std::printf("frame_ms=%.1f maxrss_kib=%ld", frame, usage.ru_maxrss);
    if (cpu >= 0) std::printf(" idle_cpu_pct=%.2f", cpu);
    std::printf("\n");
    return 0;
}
