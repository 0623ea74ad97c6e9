// Lines whose pixels a recent frame showed are not read again, and the frames' results are
// exactly what reading every line afresh gives.

#include "ocr/line_memory.h"

#include <memory>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "ocr/hybrid_ocr_backend.h"
#include "ocr/ocr_engine.h"

namespace qvo {
namespace {

cv::Mat noise(int rows, int cols, int seed) {
    cv::Mat m(rows, cols, CV_8UC3);
    cv::theRNG().state = static_cast<std::uint64_t>(seed);
    cv::randu(m, 0, 256);
    return m;
}

TEST(LineMemory, FindsOnlyEqualPixelsAndForgetsLinesNotSeenForAFewFrames) {
    LineMemory memory(2);
    const cv::Mat page = noise(100, 200, 1);
    const cv::Mat line = page(cv::Rect(10, 20, 120, 30));  // a region of a larger picture
    EXPECT_FALSE(memory.find(line));
    memory.keep(line, {"Hello", 0.9});
    const cv::Mat copy = line.clone();
    ASSERT_TRUE(memory.find(copy));
    EXPECT_EQ(memory.find(copy)->text, "Hello");

    cv::Mat one_pixel_off = copy.clone();
    one_pixel_off.at<cv::Vec3b>(29, 119)[2] ^= 1;
    EXPECT_FALSE(memory.find(one_pixel_off));
    EXPECT_FALSE(memory.find(page(cv::Rect(11, 20, 120, 30))));
    EXPECT_FALSE(memory.find(copy.reshape(3, 60)));  // same bytes, other shape
    const LineMemory::FrameCounts counts = memory.end_frame();
    EXPECT_EQ(counts.read, 1);
    EXPECT_EQ(counts.reused, 2);

    memory.end_frame();
    EXPECT_TRUE(memory.find(copy)) << "seen two frames ago";
    memory.end_frame();
    memory.end_frame();
    memory.end_frame();
    EXPECT_FALSE(memory.find(copy)) << "not seen for three frames";
    EXPECT_EQ(memory.size(), 0u);
}

// A player's frames: a screen, a sprite over its background, the screen again, the sprite
// over a line, a line of dialogue replaced, another screen.
std::vector<cv::Mat> frame_sequence() {
    const auto first = fixtures::render_game_frame(fixtures::Script::English, 1);
    const auto other = fixtures::render_game_frame(fixtures::Script::English, 2);
    std::vector<cv::Mat> frames{first.bgr};
    cv::Mat sprite_away = first.bgr.clone();
    cv::circle(sprite_away, {80, 1000}, 40, {40, 200, 240}, cv::FILLED);
    frames.push_back(sprite_away);
    frames.push_back(first.bgr);
    const fixtures::TextLine* dialogue = nullptr;
    for (const auto& line : first.lines)
        if (line.role == "dialogue" && !dialogue) dialogue = &line;
    EXPECT_NE(dialogue, nullptr);
    cv::Mat sprite_over = first.bgr.clone();
    cv::circle(sprite_over, {dialogue->x2 - 20, (dialogue->y1 + dialogue->y2) / 2}, 30, {40, 200, 240}, cv::FILLED);
    frames.push_back(sprite_over);
    cv::Mat replaced = first.bgr.clone();
    const cv::Rect line_box(dialogue->x1, dialogue->y1, dialogue->x2 - dialogue->x1, dialogue->y2 - dialogue->y1);
    other.bgr(line_box).copyTo(replaced(line_box));
    frames.push_back(replaced);
    frames.push_back(other.bgr);
    return frames;
}

TEST(LineMemory, FramesReadWithMemoryEqualFramesReadAfresh) {
    Config cfg(DEFAULTS());
    const OcrBackendParams params = plan_ocr_build(cfg, "gpu", QVO_PROGRAM_DIR).params;
    // Boxes found afresh on both sides, so the recognition of equal boxes is compared.
    HybridOcrBackend remembering(params, HybridOcrBackend::Detection::whole_frames);
    const std::vector<cv::Mat> frames = frame_sequence();
    std::vector<LineMemory::FrameCounts> counts;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const OcrPage with_memory = remembering.predict(frames[f]).front();
        counts.push_back(remembering.last_frame_counts());
        const OcrPage fresh = HybridOcrBackend(params).predict(frames[f]).front();
        EXPECT_EQ(with_memory.polygons, fresh.polygons);
        EXPECT_EQ(with_memory.texts, fresh.texts);
        EXPECT_EQ(with_memory.scores, fresh.scores);
    }
    EXPECT_EQ(counts[0].reused, 0);
    // The detector's boxes of lines near a change may move a pixel, so those few are read.
    for (std::size_t f : {1u, 3u, 4u}) EXPECT_GT(counts[f].reused, 2 * counts[f].read) << "frame " << f;
    EXPECT_EQ(counts[2].read, 0) << "the first screen again";
    EXPECT_GE(counts[4].read, 1) << "one line replaced";
    EXPECT_GT(counts[5].read, 2 * counts[5].reused) << "another screen";
}

}  // namespace
}  // namespace qvo
