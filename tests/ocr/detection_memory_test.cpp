// Only the changed parts of a frame are detected again; the lines elsewhere keep their boxes,
// and what the real detector finds that way reads like a whole-frame detection.

#include "ocr/detection_memory.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/config.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "ocr/hybrid_ocr_backend.h"
#include "ocr/ocr_engine.h"

namespace qvo {
namespace {

// Axis-aligned rectangle as four corners clockwise from the top-left; using br() puts the right
// and bottom edges one past the last pixel.
Polygon box_of(const cv::Rect& r) {
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const float x1 = static_cast<float>(r.br().x), y1 = static_cast<float>(r.br().y);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Dark blobs on a light page, each its own line; records the regions it was asked about.
struct BlobDetector {
    // Every region asked about since the last clear, in call order; the tests read it to see where
    // detection was run again.
    std::vector<cv::Rect> asked;

    // Takes pixels darker than 128 inside the wanted region, treats each outer contour as one
    // line, shifts its bounding box back to page coordinates and pads it by 2 pixels on each side;
    // the result is tagged with the region it covered.
    RegionBoxes operator()(const cv::Mat& page, const cv::Rect& wanted) {
        asked.push_back(wanted);
        cv::Mat ink = page(wanted) < 128;
        std::vector<std::vector<cv::Point>> blobs;
        cv::findContours(ink, blobs, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        RegionBoxes found{wanted, {}};
        for (const auto& blob : blobs) {
            const cv::Rect r = cv::boundingRect(blob) + wanted.tl();
            found.boxes.push_back(box_of(cv::Rect(r.x - 2, r.y - 2, r.width + 4, r.height + 4)));
        }
        return found;
    }
};

// 800×600 single-channel white page with each rectangle filled black, so each rectangle becomes
// exactly one blob and one box.
cv::Mat page_with(const std::vector<cv::Rect>& lines) {
    cv::Mat page(600, 800, CV_8U, cv::Scalar(255));
    for (const cv::Rect& line : lines) page(line).setTo(0);
    return page;
}

// Title and label share the top edge y 40 with the label further right, and the dialogue sits near
// the bottom; none of them overlap.
const cv::Rect kTitle(40, 40, 300, 30), kDialogue(40, 480, 600, 24), kLabel(650, 40, 100, 20);

// Clears the record first so that asked holds only this call's regions, and binds the page so the
// memory can ask about any rectangle of it.
std::vector<Polygon> detect(DetectionMemory& memory, BlobDetector& detector, const cv::Mat& page) {
    detector.asked.clear();
    return memory.detect(page, [&](const cv::Rect& wanted) { return detector(page, wanted); });
}

TEST(DetectionMemory, LooksAgainOnlyWhereTheFrameChanged) {
    DetectionMemory memory;
    BlobDetector detector;
    const cv::Mat first = page_with({kTitle, kDialogue, kLabel});
    const std::vector<Polygon> boxes = detect(memory, detector, first);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(memory.last_frame_counts().whole) << "nothing remembered of this size";

    // A clone has equal pixels in separate storage, so the frame counts as unchanged by its
    // pixels, not by its buffer.
    EXPECT_EQ(detect(memory, detector, first.clone()), boxes);
    EXPECT_TRUE(detector.asked.empty()) << "an unchanged frame needs no detection";
    EXPECT_EQ(memory.last_frame_counts().kept, 3);

    cv::Mat sprite = first.clone();
    cv::circle(sprite, {400, 300}, 20, cv::Scalar(200), cv::FILLED);  // light: no text
    EXPECT_EQ(detect(memory, detector, sprite), boxes);
    ASSERT_EQ(detector.asked.size(), 1u);
    EXPECT_TRUE(detector.asked[0].contains({400, 300}));
    // The asked region must stay local: under a tenth of 480000 pixels, that is below 48000.
    EXPECT_LT(detector.asked[0].area(), first.total() / 10);
    EXPECT_EQ(memory.last_frame_counts().kept, 3);

    // Over a line: that line is looked at whole, the others are kept.
    cv::Mat over_line = sprite.clone();
    // The circle spans x 612 to 628 and y 484 to 500, inside the dialogue rectangle (x 40 to 639,
    // y 480 to 503); the asked region must then hold the whole dialogue line, so only the title
    // and the label are kept.
    cv::circle(over_line, {620, 492}, 8, cv::Scalar(200), cv::FILLED);
    const std::vector<Polygon> again = detect(memory, detector, over_line);
    ASSERT_EQ(detector.asked.size(), 1u);
    EXPECT_EQ((detector.asked[0] & kDialogue), kDialogue);
    EXPECT_EQ(memory.last_frame_counts().kept, 2);
    EXPECT_EQ(again.size(), 3u);
}

TEST(DetectionMemory, FindsNewLinesAndForgetsGoneOnes) {
    DetectionMemory memory;
    BlobDetector detector;
    detect(memory, detector, page_with({kTitle, kDialogue}));
    // Adding the label to a remembered frame of the same size must not cost a whole-frame
    // detection.
    const std::vector<Polygon> with_label = detect(memory, detector, page_with({kTitle, kDialogue, kLabel}));
    EXPECT_FALSE(memory.last_frame_counts().whole);
    ASSERT_EQ(with_label.size(), 3u);
    EXPECT_EQ(with_label[1], box_of(cv::Rect(kLabel.x - 2, kLabel.y - 2, kLabel.width + 4, kLabel.height + 4)))
        << "in reading order: beside the title";
    const std::vector<Polygon> without_dialogue = detect(memory, detector, page_with({kTitle, kLabel}));
    // With the dialogue gone, the result is exactly the first two earlier boxes, title and label,
    // unchanged.
    EXPECT_EQ(without_dialogue, std::vector<Polygon>(with_label.begin(), with_label.begin() + 2));
    EXPECT_TRUE(memory.last_frame_counts().whole) << "a line gone is confirmed by the whole frame";
}

TEST(DetectionMemory, DetectsTheWholeFrameWhenARegionCannotTell) {
    const cv::Mat first = page_with({kTitle});
    // Two frames that force a whole-frame detection: a black band of 800×400, which changes two
    // thirds of the 800×600 frame, and a 500-row crop whose size has no remembered frame.
    for (const cv::Mat& next : {page_with({cv::Rect(0, 100, 800, 400)}), page_with({kTitle})(cv::Rect(0, 0, 800, 500))}) {
        SCOPED_TRACE(next.rows == 500 ? "another frame size" : "most of the frame changed");
        DetectionMemory memory;
        BlobDetector detector;
        detect(memory, detector, first);
        detect(memory, detector, next.clone());
        EXPECT_TRUE(memory.last_frame_counts().whole);
        ASSERT_EQ(detector.asked.size(), 1u);
        // A whole-frame detection asks exactly once, with the full rectangle of the new frame.
        EXPECT_EQ(detector.asked[0], cv::Rect(0, 0, next.cols, next.rows));
    }
}

TEST(DetectionMemory, DetectsTheWholeFrameWhenARegionCutsALine) {
    // A detector that sees a line running on to the edges of whatever region it is shown.
    std::vector<cv::Rect> asked;
    const cv::Rect whole(0, 0, 800, 600);
    // Returns one box spanning the region's full width at its vertical middle, so that box touches
    // the region's left and right edges; asked about the full frame, it finds nothing.
    const auto run_on = [&](const cv::Rect& wanted) {
        asked.push_back(wanted);
        if (wanted == whole) return RegionBoxes{whole, {}};
        const int y = wanted.y + wanted.height / 2;
        return RegionBoxes{wanted, {box_of(cv::Rect(wanted.x, y, wanted.width, 10))}};
    };
    DetectionMemory memory;
    const cv::Mat first = page_with({});
    memory.detect(first, run_on);
    cv::Mat next = first.clone();
    // One dark pixel at row 300, column 400 gives a small changed region.
    next.at<uchar>(300, 400) = 0;
    asked.clear();
    const std::vector<Polygon> boxes = memory.detect(next, run_on);
    // First the region around that pixel, whose box touches its edges, then the full frame; the
    // full frame's answer, no boxes, is what is returned.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0], whole);
    EXPECT_EQ(asked[1], whole);
    EXPECT_TRUE(memory.last_frame_counts().whole);
    EXPECT_TRUE(boxes.empty());
}

TEST(DetectionMemory, LosesALineOnlyWhenTheWholeFrameSaysItIsGone) {
    // Finds the lines of a whole frame, nothing in a region.
    BlobDetector blobs;
    // Builds a detector for one page that finds blobs only when asked about an area equal to the
    // whole page and returns nothing for any smaller region; the page is captured by reference, so
    // it must outlive the detector.
    const auto whole_only = [&](const cv::Mat& page) {
        return [&blobs, &page](const cv::Rect& wanted) {
            return wanted.area() == static_cast<int>(page.total()) ? blobs(page, wanted) : RegionBoxes{wanted, {}};
        };
    };
    for (const bool on_the_line : {false, true}) {
        SCOPED_TRACE(on_the_line ? "a change on the line" : "a change beside the line");
        DetectionMemory memory;
        const cv::Mat first = page_with({kTitle, kDialogue});
        memory.detect(first, whole_only(first));
        cv::Mat next = first.clone();
        // One pixel set to 200, ten rows below the title's top, either 10 pixels inside the
        // title's black fill or 8 pixels right of its edge, beyond the 2-pixel padding of its box.
        next.at<uchar>(kTitle.y + 10, on_the_line ? kTitle.x + 10 : kTitle.br().x + 8) = 200;
        // The region finds nothing in either case, yet both lines are still reported; only the
        // change on the line makes the memory consult the whole frame.
        EXPECT_EQ(memory.detect(next, whole_only(next)).size(), 2u);
        EXPECT_EQ(memory.last_frame_counts().whole, on_the_line) << "the whole frame decides whether it is gone";
    }
}

TEST(DetectionMemory, KeepsAFewFrameSizesApart) {
    DetectionMemory memory;
    BlobDetector detector;
    // The second size is an 800×520 crop cloned into its own storage; the third call repeats the
    // first size and must be answered entirely from memory.
    const cv::Mat zone_a = page_with({kTitle}), zone_b = page_with({kDialogue})(cv::Rect(0, 0, 800, 520)).clone();
    detect(memory, detector, zone_a);
    detect(memory, detector, zone_b);
    detect(memory, detector, zone_a);
    EXPECT_TRUE(detector.asked.empty()) << "each zone's frame is remembered by its size";
}

TEST(ChangedRegions, CoversEveryChangedPixelWithItsMargin) {
    const cv::Mat a(100, 200, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Mat b = a.clone();
    // Identical images give no regions; then one bit of one channel is flipped at the centre and
    // at the bottom-right corner.
    EXPECT_TRUE(changed_regions(a, b, 16, 8).empty());
    b.at<cv::Vec3b>(50, 100)[1] ^= 1;
    b.at<cv::Vec3b>(99, 199)[2] ^= 1;
    // Each region found must hold its changed pixel and the point 8 pixels up and to the left of
    // it, so a margin of 8 is present there even at the image corner.
    const std::vector<cv::Rect> regions = changed_regions(a, b, 16, 8);
    ASSERT_EQ(regions.size(), 2u);
    for (const cv::Point p : {cv::Point(100, 50), cv::Point(199, 99)}) {
        EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const cv::Rect& r) {
            return r.contains(p) && r.contains(p - cv::Point(8, 8));
        }));
    }
}

// The real detector over a player's frames: a sprite away from the text, the sprite over a
// dialogue line, a line replaced. Lines away from the change keep their boxes exactly, and
// every frame reads like a whole-frame detection of it.
TEST(DetectionMemory, RealFramesReadLikeWholeFrameDetections) {
    // Default configuration planned for the gpu backend from the program folder; the same params
    // also build the fresh backends used for each whole-frame comparison below.
    Config cfg(DEFAULTS());
    const OcrBackendParams params = plan_ocr_build(cfg, "gpu", QVO_PROGRAM_DIR).params;
    HybridOcrBackend remembering(params);
    const auto first = fixtures::render_game_frame(fixtures::Script::English, 1);
    const fixtures::TextLine* dialogue = nullptr;
    for (const auto& line : first.lines)
        if (line.role == "dialogue" && !dialogue) dialogue = &line;
    ASSERT_NE(dialogue, nullptr);
    // Rectangle of the first dialogue line, built from its corner coordinates.
    const cv::Rect line_box(dialogue->x1, dialogue->y1, dialogue->x2 - dialogue->x1, dialogue->y2 - dialogue->y1);
    cv::Mat sprite_away = first.bgr.clone(), sprite_over = first.bgr.clone(), replaced = first.bgr.clone();
    cv::circle(sprite_away, {80, 1000}, 40, {40, 200, 240}, cv::FILLED);
    // Sprite centred 20 pixels inside the line's right end at its vertical middle, so it covers
    // part of the text.
    cv::circle(sprite_over, {line_box.br().x - 20, line_box.y + line_box.height / 2}, 30, {40, 200, 240}, cv::FILLED);
    // The next line of dialogue written where the first was.
    replaced(line_box).setTo(cv::Scalar(40, 30, 30));
    cv::putText(replaced, "The gate opens at noon", {line_box.x, line_box.br().y - 6}, cv::FONT_HERSHEY_DUPLEX, 1.2,
                {235, 235, 235}, 2, cv::LINE_AA);

    // Reference detection of the first frame; it also fills the backend's memory, which then
    // carries from step to step, so each step is compared with the frame before it.
    const OcrPage base = remembering.predict(first.bgr).front();
    struct Step {
        const char* what;
        const cv::Mat* frame;
        bool away_from_text;
    };
    for (const Step& step : {Step{"a sprite away from the text", &sprite_away, true},
                             Step{"the sprite over a dialogue line", &sprite_over, false},
                             Step{"a line rewritten", &replaced, false}}) {
        SCOPED_TRACE(step.what);
        const OcrPage page = remembering.predict(*step.frame).front();
        const DetectionMemory::FrameCounts& counts = remembering.last_detection();
        // Near a line a region may leave the decision to the whole frame (a line it saw cut
        // or lost, which depends on the exact pixels); away from every line it never needs to.
        if (step.away_from_text) {
            EXPECT_FALSE(counts.whole);
        }
        // A new backend has no memory, so its result is a whole-frame detection to compare with;
        // texts are sorted because their order may differ.
        const OcrPage whole = HybridOcrBackend(params).predict(*step.frame).front();
        std::vector<std::string> texts = page.texts, whole_texts = whole.texts;
        std::sort(texts.begin(), texts.end());
        std::sort(whole_texts.begin(), whole_texts.end());
        EXPECT_EQ(texts, whole_texts);
        if (step.frame == &replaced) {
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "The gate opens at noon\n"), 1);
        }
        // After a whole-frame detection there is no kept box left to check.
        if (counts.whole) continue;
        // Each line of the reference frame must either come back with exactly the same polygon or
        // have its first corner inside one of the changed regions.
        for (std::size_t i = 0; i < base.polygons.size(); ++i) {
            const bool kept = std::find(page.polygons.begin(), page.polygons.end(), base.polygons[i]) != page.polygons.end();
            EXPECT_TRUE(kept || std::any_of(counts.regions.begin(), counts.regions.end(), [&](const cv::Rect& r) {
                return r.contains({static_cast<int>(base.polygons[i][0][0]), static_cast<int>(base.polygons[i][0][1])});
            })) << "line " << i << " '" << base.texts[i] << "' moved outside every changed region";
        }
        // At most two reference lines may lose their kept box in any step.
        EXPECT_GE(counts.kept, static_cast<int>(base.polygons.size()) - 2);
    }
}

}  // namespace
}  // namespace qvo
