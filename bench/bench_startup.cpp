// Start-up as a user meets it: from starting the program to its control center on the
// screen, with an empty data folder and the environment a user has. Needs a display
// (scripts/with-display.sh) and the built program. The goal is at most 0.5 s on a quiet
// machine; the model's warm-up may go on after the window is shown.

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string title_of(Display* display, Window window) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return {};
    std::string title(name);
    XFree(name);
    return title;
}

// Whether a viewable window titled "Quelvo..." hangs below `window` (the window manager's
// frames put clients a level or two down).
bool control_center_viewable(Display* display, Window window, int depth) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    if (title_of(display, window).rfind("Quelvo", 0) == 0) return true;
    if (depth == 0) return false;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i) found = control_center_viewable(display, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

pid_t start_program(const std::filesystem::path& data_home) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A user's environment: a fresh data folder, and no thread limit set beforehand.
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        ::unsetenv("APPDATA");
        ::unsetenv("OMP_THREAD_LIMIT");
        ::unsetenv("QT_QPA_PLATFORM");
        execl(QVO_PROGRAM, QVO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop_program(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void BM_StartupToControlCenterShown(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no display: run under scripts/with-display.sh");
        return;
    }
    const Window root = DefaultRootWindow(display);
    for (auto _ : state) {
        qvo::bench::ScratchDir data_home;
        const auto started = Clock::now();
        const pid_t pid = start_program(data_home.path());
        bool shown = false;
        while (!shown && Clock::now() - started < std::chrono::seconds(20)) {
            shown = control_center_viewable(display, root, 3);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        stop_program(pid);
        if (!shown) {
            state.SkipWithError("the control center did not appear within 20 s");
            break;
        }
        state.SetIterationTime(seconds);
        // Let the machine settle between starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    XCloseDisplay(display);
}

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_StartupToControlCenterShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", smallest)
    ->ComputeStatistics("max", largest);

}  // namespace
