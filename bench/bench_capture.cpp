// Capture runs every cycle and every 30 ms of window tracking. Needs an X display with a
// window manager (scripts/with-display.sh provides one); the project's test target stands
// in for the game, our overlay with a box lies over everything.

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "ui/common/overlay_widget.h"
#include "platform/native_overlay.h"
#include "platform/window_system.h"

extern char** environ;

namespace {

using qvo::platform::ScreenRect;

std::string test_target_path() {
    if (const char* path = std::getenv("QVO_TEST_TARGET")) return path;
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "test_target" / "qvo_test_target").string();
}

pid_t spawn_target(const std::string& title, const std::string& geometry) {
    std::vector<std::string> argv = {test_target_path(), "--title", title, "--geometry", geometry,
                                     "--background", "#206020",
                                     "--line", "40,40,20,#ffffff,DejaVu Sans,Benchmark text"};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ);
    return pid;
}

class Box : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(100, 100, 400, 200), Qt::red); }
};

// Two targets (full screen and 800x600) under a full-screen overlay of ours.
struct Desktop {
    Desktop() {
        qvo::platform::init_platform();
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<QApplication>(argc, argv);
        windows = qvo::platform::create_window_system();
        pids = {spawn_target("Bench Fullscreen Target", "1920x1080+0+0"),
                spawn_target("Bench Small Target", "800x600+200+150")};
        overlay = std::make_unique<Box>();
        overlay->setGeometry(0, 0, 1920, 1080);
        qvo::prepare_overlay_widget(*overlay);
        overlay->setMask(QRegion(100, 100, 400, 200));
        qvo::platform::set_exclude_from_capture(overlay->winId());
        qvo::platform::set_click_through(overlay->winId());
        overlay->show();
        for (int i = 0; i < 300 && !(small = windows->get_window_rect_by_title("Bench Small Target")); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < 50; ++i) {  // let the targets paint
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Desktop() {
        for (pid_t pid : pids) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    int argc = 1;
    char arg0[16] = "bench_capture";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<qvo::platform::WindowSystem> windows;
    std::vector<pid_t> pids;
    std::unique_ptr<Box> overlay;
    std::optional<qvo::platform::WindowGeometry> small;
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

void BM_capture_screen_without_our_windows(benchmark::State& state) {
    auto& d = desktop();
    for (auto _ : state) benchmark::DoNotOptimize(d.windows->capture_screen(std::nullopt));
}
BENCHMARK(BM_capture_screen_without_our_windows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_capture_target_800x600(benchmark::State& state) {
    auto& d = desktop();
    if (!d.small) {
        state.SkipWithError("the small target did not appear");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(d.windows->capture_screen(d.small->rect));
}
BENCHMARK(BM_capture_target_800x600)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What window tracking reads at each tick while nothing moves: the surroundings of two drawn
// lines of the 800x600 target, against the whole window above.
void BM_capture_parts_around_two_lines_800x600(benchmark::State& state) {
    auto& d = desktop();
    if (!d.small) {
        state.SkipWithError("the small target did not appear");
        return;
    }
    const std::vector<ScreenRect> parts = {{42, 0, 468, 108}, {42, 352, 468, 488}};
    for (auto _ : state) benchmark::DoNotOptimize(d.windows->capture_parts(d.small->rect, parts));
}
BENCHMARK(BM_capture_parts_around_two_lines_800x600)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The first capture of a window the lookup found a moment before, as a hotkey press after
// translation started: the window must already be readable, not wait for a repaint.
void BM_first_capture_of_a_found_window(benchmark::State& state) {
    auto& d = desktop();
    int started = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string title = "Bench New Target " + std::to_string(started++);
        const pid_t pid = spawn_target(title, "640x480+300+300");
        std::optional<qvo::platform::WindowGeometry> found;
        for (int i = 0; i < 300 && !(found = d.windows->get_window_rect_by_title(title)); ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (found) found = d.windows->get_window_rect_by_title(title);  // where it is now, as a cycle asks
        state.ResumeTiming();
        if (found) benchmark::DoNotOptimize(d.windows->capture_screen(found->rect));
        state.PauseTiming();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!found) state.SkipWithError("the new target did not appear");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_first_capture_of_a_found_window)->Unit(benchmark::kMillisecond)->Iterations(5);

// Another program's window, named by part of its title in QVO_BENCH_WINDOW: a browser in a
// Wayland session (scripts/with-wayland.sh) behaves unlike the test target.
void BM_capture_named_window(benchmark::State& state) {
    const char* title = std::getenv("QVO_BENCH_WINDOW");
    if (!title) {
        state.SkipWithError("QVO_BENCH_WINDOW names no window");
        return;
    }
    auto& d = desktop();
    const auto window = d.windows->get_window_rect_by_title(title);
    if (!window) {
        state.SkipWithError("no window has that title");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(d.windows->capture_screen(window->rect));
    state.SetLabel(std::to_string(window->rect.width()) + "x" + std::to_string(window->rect.height()));
}
BENCHMARK(BM_capture_named_window)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_lookup_cached_window(benchmark::State& state) {
    auto& d = desktop();
    for (auto _ : state) benchmark::DoNotOptimize(d.windows->get_window_rect_by_title("Bench Small Target"));
}
BENCHMARK(BM_lookup_cached_window)->Unit(benchmark::kMicrosecond);

}  // namespace
