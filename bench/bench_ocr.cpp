// OCR of whole frames and crops with the real models, grouping on many items, and layout
// fingerprints. Run from the build folder after scripts/setup.sh prepared the models.

#include <random>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include "core/config.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "ocr/grouping.h"
#include "ocr/hybrid_ocr_backend.h"
#include "ocr/layout_features.h"
#include "ocr/ocr_engine.h"

namespace {

qvo::Config& bench_config() {
    static qvo::Config cfg(qvo::DEFAULTS());
    return cfg;
}

qvo::OcrEngine& engine() {
    static qvo::OcrEngine instance("gpu", bench_config(), {}, QVO_PROGRAM_DIR);
    return instance;
}

// Every iteration a screen the engine has not seen: no line is taken from memory.
void BM_ocr_frame_1080p(benchmark::State& state) {
    std::vector<cv::Mat> frames;
    for (unsigned seed = 1; seed <= 6; ++seed)
        frames.push_back(qvo::fixtures::render_game_frame(qvo::fixtures::Script::English, seed).bgr);
    engine().extract_ocr_items(qvo::fixtures::render_game_frame(qvo::fixtures::Script::Korean, 1).bgr, 0.6);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine().extract_ocr_items(frames[i++ % frames.size()], 0.6));
}
BENCHMARK(BM_ocr_frame_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

constexpr const char* kNextLines[] = {"The gate opens at noon",    "Bring the letter to the mayor",
                                     "We leave before the rain",  "Nobody saw the thief",
                                     "Your sword needs repair",   "The inn is full tonight",
                                     "Follow the river north",    "Thank you, traveller"};

// The next line of dialogue written where the last one was.
void write_line(cv::Mat& frame, const cv::Rect& line, const char* text) {
    frame(line).setTo(cv::Scalar(40, 30, 30));
    cv::putText(frame, text, {line.x, line.br().y - 6}, cv::FONT_HERSHEY_DUPLEX, 1.2, {235, 235, 235}, 2, cv::LINE_AA);
}

// A player's next frame: one dialogue line replaced (a different one each time), or only a
// sprite moved over the background; the rest as the frame before.
std::vector<cv::Mat> next_frames(bool replace_line) {
    const auto first = qvo::fixtures::render_game_frame(qvo::fixtures::Script::English, 1);
    cv::Rect line;
    for (const auto& l : first.lines)
        if (l.role == "dialogue" && line.empty()) line = cv::Rect(l.x1, l.y1, l.x2 - l.x1, l.y2 - l.y1);
    std::vector<cv::Mat> frames;
    for (unsigned i = 0; i < 8; ++i) {
        cv::Mat next = first.bgr.clone();
        if (replace_line) write_line(next, line, kNextLines[i]);
        else cv::circle(next, {60 + 50 * static_cast<int>(i), 1010}, 40, {40, 200, 240}, cv::FILLED);
        frames.push_back(next);
    }
    frames.insert(frames.begin(), first.bgr);
    return frames;
}

void next_frame_benchmark(benchmark::State& state, bool replace_line) {
    const std::vector<cv::Mat> frames = next_frames(replace_line);
    engine().extract_ocr_items(frames[0], 0.6);
    std::size_t i = 1;
    for (auto _ : state) benchmark::DoNotOptimize(engine().extract_ocr_items(frames[i++ % frames.size()], 0.6));
}
void BM_ocr_1080p_one_line_changed(benchmark::State& state) { next_frame_benchmark(state, true); }
void BM_ocr_1080p_sprite_moved(benchmark::State& state) { next_frame_benchmark(state, false); }
BENCHMARK(BM_ocr_1080p_one_line_changed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ocr_1080p_sprite_moved)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ocr_crop_800x200(benchmark::State& state) {
    const auto crop = qvo::fixtures::render_dialogue_crop(qvo::fixtures::Script::English, 1);
    engine().extract_ocr_items(crop.bgr, 0.6);
    for (auto _ : state) benchmark::DoNotOptimize(engine().extract_ocr_items(crop.bgr, 0.6));
}
BENCHMARK(BM_ocr_crop_800x200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A screen full of short labels and dialogue lines, as the parameter search sees it.
std::vector<qvo::OcrItem> many_items(int count) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 1600), y(90, 1000), w(40, 400), words(1, 9);
    std::vector<qvo::OcrItem> items;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int k = words(rng); k > 0; --k) text += (text.empty() ? "" : " ") + std::string("word");
        const int x1 = x(rng), y1 = y(rng);
        items.push_back(qvo::make_ocr_item(i + 1, text, 0.9, {x1, y1, x1 + w(rng), y1 + 24}));
    }
    return items;
}

void BM_make_blocks_100_items(benchmark::State& state) {
    const auto items = many_items(100);
    for (auto _ : state) benchmark::DoNotOptimize(qvo::make_blocks(items, 1080, bench_config(), 1, 1920));
}
BENCHMARK(BM_make_blocks_100_items)->Unit(benchmark::kMicrosecond);

void BM_extract_layout_features(benchmark::State& state) {
    const auto items = many_items(100);
    for (auto _ : state) benchmark::DoNotOptimize(qvo::extract_layout_features(items, 1080, 1920));
}
BENCHMARK(BM_extract_layout_features)->Unit(benchmark::kMicrosecond);

// Where a cold frame's time goes: the detector alone, and the recognition of its lines.
qvo::OcrBackendParams backend_params() {
    qvo::OcrBackendParams p = qvo::plan_ocr_build(bench_config(), "cpu", QVO_PROGRAM_DIR).params;
    return p;
}

void BM_detect_1080p(benchmark::State& state) {
    const qvo::OcrBackendParams p = backend_params();
    qvo::DbTextDetector detector(qvo::detection_model_file(p.det_model_dir));
    const cv::Mat frame = qvo::fixtures::render_game_frame(qvo::fixtures::Script::English, 1).bgr;
    detector.detect(frame, p.detector);
    for (auto _ : state) benchmark::DoNotOptimize(detector.detect(frame, p.detector));
}
BENCHMARK(BM_detect_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One recogniser, every line of a frame: the work the two recogniser threads share.
void BM_recognise_lines_1080p(benchmark::State& state) {
    const qvo::OcrBackendParams p = backend_params();
    qvo::DbTextDetector detector(qvo::detection_model_file(p.det_model_dir));
    qvo::TesseractRecognizer recogniser(p.rec_model_dir, qvo::tesseract_language(p.ocr_lang, p.source_lang, p.rec_model_dir));
    const cv::Mat frame = qvo::fixtures::render_game_frame(qvo::fixtures::Script::English, 1).bgr;
    std::vector<cv::Mat> crops;
    for (const qvo::Polygon& poly : detector.detect(frame, p.detector)) {
        std::vector<cv::Point2f> points;
        for (const auto& pt : poly) points.emplace_back(pt[0], pt[1]);
        crops.push_back(frame(cv::boundingRect(points) & cv::Rect(0, 0, frame.cols, frame.rows)));
    }
    for (auto _ : state)
        for (const cv::Mat& crop : crops) benchmark::DoNotOptimize(recogniser.recognize(crop));
    state.counters["lines"] = static_cast<double>(crops.size());
}
BENCHMARK(BM_recognise_lines_1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}  // namespace
