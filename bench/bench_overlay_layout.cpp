#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QFontMetricsF>
#include <QGuiApplication>

#include "core/config.h"
#include "overlay/fonts/overlay_font.h"
#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/redraw_plan.h"

namespace {

using namespace qvo;

void ensure_gui_app() {
    if (QGuiApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_overlay_layout";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

// Measures with a fresh QFont for every call and remembers nothing: what the caches save.
class UncachedQtMetrics : public FontMetrics {
public:
    double text_width(const FontSpec& font, std::string_view text) const override {
        return QFontMetricsF(QtFontMetrics::qfont(font))
            .horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    double linespace(const FontSpec& font) const override {
        return QFontMetricsF(QtFontMetrics::qfont(font)).lineSpacing();
    }
};

// 30 boxes of a busy screen: dialogue lines, menu entries, a few stacked close enough to
// be merged or to collide after fitting; translations in English and Japanese.
std::vector<ActiveItem> screen_items() {
    const std::vector<std::string> texts = {
        "You found the old key. Bring it back to the keeper at the gate.",
        "古い鍵を見つけた。門の番人に届けよう。",
        "Items",
        "アイテム",
        "The bridge is closed until the storm has passed.",
        "嵐が過ぎるまで橋は閉鎖されている。"};
    std::vector<ActiveItem> items;
    for (int i = 0; i < 30; ++i) {
        ActiveItem item;
        item.block_id = i + 1;
        const double x = (i % 3) * 600.0 + 20.0;
        const double y = (i / 3) * 90.0 + ((i % 4 == 0) ? 10.0 : 0.0);  // some boxes reach into the next row
        item.bbox = {x, y, x + 420.0 + (i % 5) * 30.0, y + 30.0 + (i % 4 == 0 ? 70.0 : 0.0)};
        item.translated_text = texts[i % texts.size()];
        items.push_back(std::move(item));
    }
    return items;
}

RedrawSettings bench_settings(Config& config) {
    config.set("use_text_stroke", true);
    config.set("box_corner_radius", 6);
    RedrawSettings settings = read_redraw_settings(config);
    settings.fit.font_family = resolve_overlay_font_family(config);
    return settings;
}

// `fresh`: new metrics for every redraw, so nothing measured before is remembered (the
// first redraw of new texts); otherwise the steady state of repeated redraws.
template <class Metrics>
void run_redraw(benchmark::State& state, bool fresh) {
    ensure_gui_app();
    Config config{Json::object()};
    const RedrawSettings settings = bench_settings(config);
    const auto items = screen_items();
    Metrics kept;
    for (auto _ : state) {
        RedrawInput input{items, 1920, 1080, true, std::nullopt};
        if (fresh) {
            const Metrics metrics;
            benchmark::DoNotOptimize(build_redraw(std::move(input), settings, metrics));
        } else {
            benchmark::DoNotOptimize(build_redraw(std::move(input), settings, kept));
        }
    }
}

void BM_RedrawPlan30Items(benchmark::State& state) { run_redraw<QtFontMetrics>(state, false); }
void BM_RedrawPlan30ItemsNewTexts(benchmark::State& state) { run_redraw<QtFontMetrics>(state, true); }
void BM_RedrawPlan30ItemsNoFontCache(benchmark::State& state) { run_redraw<UncachedQtMetrics>(state, true); }

void BM_ResolveFontFamily(benchmark::State& state) {
    ensure_gui_app();
    Config config{Json::object()};
    for (auto _ : state) benchmark::DoNotOptimize(resolve_overlay_font_family(config));
}

void BM_WrapText200Chars(benchmark::State& state) {
    ensure_gui_app();
    const FontSpec font{resolve_installed_family("Malgun Gothic", "ko"), 14};
    std::string text;
    while (text.size() < 200) text += "The keeper nods. 門番はうなずいた。";
    // 200 characters, not bytes.
    text = QString::fromStdString(text).left(200).toStdString();
    for (auto _ : state) {
        const QtFontMetrics metrics;  // fresh, so every width is measured
        benchmark::DoNotOptimize(wrap_text(text, font, 300, metrics));
    }
}

}  // namespace

BENCHMARK(BM_RedrawPlan30Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPlan30ItemsNewTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawPlan30ItemsNoFontCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveFontFamily)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapText200Chars)->Unit(benchmark::kMicrosecond);
