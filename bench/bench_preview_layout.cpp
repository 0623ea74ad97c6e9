/*
 * Times one redraw of the preview window over 100 synthetic OCR items on a random-noise 1920 x
 * 1080 frame, under an offscreen Qt application. Each iteration calls draw_preview_layout with
 * empty merge and separate groups, and the size of the preview blocks it leaves in the state is
 * reported as a counter.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <QApplication>

#include <opencv2/core.hpp>

#include "core/config.h"
#include "editor/model/preview_state.h"
#include "editor/widgets/preview_window.h"

namespace {

using namespace qvo;

// The application is created on the first call only and never deleted; overwrite flag 0 keeps a
// platform already set in the environment.
QApplication& ensure_app() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_preview_layout";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

struct NoHost final : PreviewWindowHost {
    void draw_preview_layout() override {}
    void action_undo() override {}
    void action_redo() override {}
    void show_ocr_context_menu(QPoint) override {}
    void zone_added() override {}
};

// 100 lines of a busy 1920 x 1080 screen in four columns: some stack into paragraphs,
// some stand alone as menu entries.
std::vector<OcrItem> screen_items() {
    const std::string texts[] = {"The keeper waits at the old gate for you", "Items", "Save game",
                                 "You found a rusty key under the stone", "HP 120/200"};
    std::vector<OcrItem> items;
    for (int i = 0; i < 100; ++i) {
        const int x = 40 + (i % 4) * 470;
        // Rows 0 to 3 start at y 100, 128, 166 and 214, so the gaps between 24-pixel lines are 28,
        // 38 and 48 pixels.
        const int y = 90 + (i / 4) * 38 + ((i / 4) % 3 == 0 ? 10 : 0);
        // Text and width both cycle with i % 5, so each text always gets the same width, from 260
        // to 380 pixels.
        items.push_back(make_ocr_item(i + 1, texts[i % 5], 0.9, {x, y, x + 260 + (i % 5) * 30, y + 24}));
    }
    return items;
}

void BM_DrawPreviewLayout100Items(benchmark::State& bench) {
    ensure_app();
    PreviewState state;
    state.frame = cv::Mat(1080, 1920, CV_8UC3);
    cv::randu(state.frame, cv::Scalar::all(0), cv::Scalar::all(255));
    state.preview_raw_items = screen_items();
    Config config{Json::object()};
    config.set("top_edge_exclusion_enabled", true);
    config.set("include_zones", Json::parse("[[0.1, 0.1, 0.5, 0.5]]"));
    NoHost host;
    PreviewWindow window(state, config, host);
    window.resize(960, 540);
    window.show();
    // Handles showing and resizing before the timed loop starts.
    QApplication::processEvents();
    const MergeGroups merges;
    const SeparateGroups separates;
    for (auto _ : bench) {
        window.draw_preview_layout({merges, separates}, {});
        // Reading the canvas bits keeps each draw from being optimised away.
        benchmark::DoNotOptimize(window.canvas_image().constBits());
    }
    bench.counters["blocks"] = static_cast<double>(state.preview_blocks.size());
}

}  // namespace

BENCHMARK(BM_DrawPreviewLayout100Items)->Unit(benchmark::kMillisecond);
