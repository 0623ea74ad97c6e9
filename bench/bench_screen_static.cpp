// The unchanged-screen test runs on every cycle before OCR: it has to cost next to nothing
// beside the capture.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "pipeline/screen_static.h"

namespace {

using namespace qvo;

cv::Mat noisy_frame(int seed) {
    cv::Mat frame(1080, 1920, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 255);
    return frame;
}

void BM_StaticWholeFrame1080p(benchmark::State& state) {
    const cv::Mat a = noisy_frame(1), b = a.clone();
    for (auto _ : state) benchmark::DoNotOptimize(is_screen_static(a, b, {}));
}
BENCHMARK(BM_StaticWholeFrame1080p)->Unit(benchmark::kMicrosecond);

void BM_StaticTwoZones1080p(benchmark::State& state) {
    const cv::Mat a = noisy_frame(1), b = noisy_frame(2);
    const std::vector<Zone> zones = {{0.0, 0.6, 1.0, 1.0}, {0.7, 0.0, 1.0, 0.2}};
    for (auto _ : state) benchmark::DoNotOptimize(is_screen_static(a, b, zones));
}
BENCHMARK(BM_StaticTwoZones1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
