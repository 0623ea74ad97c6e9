// The grouping editor as a user drives it in the real program: the OCR tab's capture
// button, the preview window with its outlined blocks, a merge made there, and the next
// translation taking that merge.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "program_test.h"
#include "tiny_gguf.h"

namespace {

using namespace qvo::test;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

constexpr const char* TARGET_TITLE = "Editor Test Game";
constexpr const char* PREVIEW_TITLE = "QVO_Preview - OCR Grouping Preview";

cv::Rect to_cv(const qvo::platform::ScreenRect& r) { return {r.x1, r.y1, r.width(), r.height()}; }

// The outlines of one colour in a picture, one rectangle per block: an outline and its
// label tab form one connected shape.
std::vector<cv::Rect> outlines(const cv::Mat& picture, const cv::Scalar& bgr) {
    cv::Mat mask;
    cv::inRange(picture, bgr - cv::Scalar(2, 2, 2), bgr + cv::Scalar(2, 2, 2), mask);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
    std::vector<cv::Rect> found;
    for (int i = 1; i < count; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 60) continue;  // stray pixels of the captured picture
        found.emplace_back(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    }
    std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
    return found;
}

const cv::Scalar PARAGRAPH(0xFF, 0x99, 0x33);  // #3399FF in blue-green-red
const cv::Scalar SINGLE(0xD3, 0x3F, 0x5D);     // #5D3FD3
const cv::Scalar SELECTED(0x00, 0xD7, 0xFF);   // #FFD700
const cv::Scalar MERGED(0x33, 0xFF, 0x33);     // #33FF33

class EditorInTheProgramTest : public ProgramTest {
public:
    using Shown = std::pair<size_t, size_t>;

protected:
    void write_config(const Json& values) {
        Json config = values;
        if (!config.contains("target_window")) config["target_window"] = TARGET_TITLE;
        config["ui_lang"] = "en";
        std::ofstream(config_file()) << config.dump(2);
    }

    qvo::platform::ScreenRect start_target(const std::vector<std::string>& lines) {
        TargetOptions options(TARGET_TITLE, "800x600+300+200", "#4a6a8a");
        options.lines = lines;
        target_ = qvo::test::start_target(options);
        return window_rect(TARGET_TITLE);
    }
    void open_ocr_tab() {
        const auto cc = window_rect(CONTROL_CENTER_TITLE);
        fake_click(cc.x1 + 80, cc.y1 + 141);  // "OCR Preview", second in the left tab view
        control_center_ = cc;
        std::this_thread::sleep_for(500ms);
    }
    // The tab's capture button, top right of the page.
    void capture() { fake_click(control_center_.x1 + 840, control_center_.y1 + 140); }

    // How many paragraph and single-line outlines the preview shows.
    static Shown blocks_shown(const cv::Rect& preview) {
        const cv::Mat picture = grab_root(preview);
        return {outlines(picture, PARAGRAPH).size(), outlines(picture, SINGLE).size()};
    }
    // A point inside the block an outline (with its label tab above) belongs to.
    static cv::Point inside(const cv::Rect& outline) { return {outline.x + 20, outline.y + 15 + 8}; }
    static void run_xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    qvo::platform::ScreenRect control_center_;
};

// The captured picture: the target's own window, or the primary monitor when no target is set.
struct CaptureCase {
    std::string name;
    std::string target_window;
    EditorInTheProgramTest::Shown blocks;  // paragraphs, single lines
};

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

class PreviewCaptureTest : public EditorInTheProgramTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(PreviewCaptureTest, CaptureButtonShowsOneOutlinePerBlockAndThePreviewStaysOutOfTheNextCapture) {
    write_config({{"model_path", ""}, {"target_window", GetParam().target_window}});
    start_target({"40,120,20,#ffffff,DejaVu Sans,The old bridge was closed after the storm",
                  "40,155,20,#ffffff,DejaVu Sans,and the travellers waited by the river",
                  "40,300,20,#ffffff,DejaVu Sans,A letter arrived from the northern city",
                  "40,335,20,#ffffff,DejaVu Sans,asking for help with the harvest",
                  "480,520,20,#ffffff,DejaVu Sans,Continue"});
    start_program();
    open_ocr_tab();
    capture();
    ASSERT_TRUE(wait_until([] { return count_windows(PREVIEW_TITLE) == 1; }, 60s));
    EXPECT_TRUE(wait_until([] { return count_windows(CONTROL_CENTER_TITLE) == 1; }, 10s));
    // Back where the user left it: a window manager places a window that is mapped again anew.
    EXPECT_TRUE(wait_until([&] { return window_rect(CONTROL_CENTER_TITLE) == control_center_; }, 5s))
        << window_rect(CONTROL_CENTER_TITLE).x1 << "," << window_rect(CONTROL_CENTER_TITLE).y1 << " was "
        << control_center_.x1 << "," << control_center_.y1;
    const cv::Rect preview = to_cv(window_rect(PREVIEW_TITLE));
    EXPECT_TRUE(wait_until([&] { return blocks_shown(preview) == GetParam().blocks; }, 10s));
    save_artifact("editor_preview_" + GetParam().name, grab_root());
    const int first_top = outlines(grab_root(preview), PARAGRAPH).at(0).y;

    // The preview now lies over the target's text. A second capture after the text has
    // scrolled must see the target alone: were the preview in the frame, it would hide part
    // of the lines and its own smaller picture of them would be read as further blocks.
    target_.signal(SIGUSR1);
    std::this_thread::sleep_for(300ms);
    capture();
    EXPECT_TRUE(wait_until(
        [&] {
            const auto paragraphs = outlines(grab_root(preview), PARAGRAPH);
            return !paragraphs.empty() && paragraphs[0].y < first_top - 5;
        },
        60s));
    std::this_thread::sleep_for(300ms);
    save_artifact("editor_preview_recaptured_" + GetParam().name, grab_root());
    EXPECT_EQ(blocks_shown(preview), GetParam().blocks);
    // Shown again while the preview is open: the window manager's placement would pick
    // another free spot.
    EXPECT_EQ(window_rect(CONTROL_CENTER_TITLE), control_center_)
        << window_rect(CONTROL_CENTER_TITLE).x1 << "," << window_rect(CONTROL_CENTER_TITLE).y1 << " was "
        << control_center_.x1 << "," << control_center_.y1;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PreviewCaptureTest,
    ::testing::Values(CaptureCase{"target_window", TARGET_TITLE, {2, 1}},
                      // The whole monitor also holds the target's title bar, one more line.
                      CaptureCase{"full_screen", "", {2, 2}}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

TEST_F(EditorInTheProgramTest, BlocksMergedInThePreviewAreTranslatedAsOneBlock) {
    qvo::tools::TinyGgufOptions model;
    model.script = R"([{"block_id": 1, "translated": "상인은 새벽에 가게를 열었다"}])";
    qvo::tools::write_tiny_gguf(temp_ / "script.gguf", model);
    write_config({{"model_path", (temp_ / "script.gguf").string()},
                  {"enable_performance_logging", true},
                  {"enable_verbose_block_logging", true}});
    const auto target = start_target({"40,100,20,#ffffff,DejaVu Sans,The merchant opened his shop at dawn today",
                                      "40,200,20,#ffffff,DejaVu Sans,Every traveller must show a pass at the gate"});
    start_program();
    open_ocr_tab();
    capture();
    ASSERT_TRUE(wait_until([] { return count_windows(PREVIEW_TITLE) == 1; }, 60s));
    const cv::Rect preview = to_cv(window_rect(PREVIEW_TITLE));
    // The automatic grouping keeps the two lines apart (their gap is above the default 58
    // pixels); the parameter search after the merge widens the allowance so that it joins them.
    ASSERT_TRUE(wait_until([&] { return blocks_shown(preview) == Shown{0, 2}; }, 10s));
    const auto singles = outlines(grab_root(preview), SINGLE);
    save_artifact("editor_merge_before", grab_root());

    fake_key("Control_L", true);
    for (const cv::Rect& outline : singles) fake_click(preview.x + inside(outline).x, preview.y + inside(outline).y);
    fake_key("Control_L", false);
    EXPECT_TRUE(wait_until([&] { return outlines(grab_root(preview), SELECTED).size() == 2; }, 10s));
    const cv::Point menu_at = preview.tl() + inside(singles[0]);
    run_xdotool("mousemove " + std::to_string(menu_at.x) + " " + std::to_string(menu_at.y) + " click 3");
    std::this_thread::sleep_for(500ms);
    save_artifact("editor_merge_menu", grab_root());
    fake_click(menu_at.x + 30, menu_at.y + 12);  // "Merge", the menu's first entry
    EXPECT_TRUE(wait_until([&] { return outlines(grab_root(preview), MERGED).size() == 1; }, 10s));
    EXPECT_TRUE(outlines(grab_root(preview), SINGLE).empty());
    save_artifact("editor_merge_after", grab_root());

    press_keys({"Control_L", "Alt_L", "s"});  // start translation
    ASSERT_TRUE(wait_until([] { return find_window("QVO_Mini") != 0; }, 20s));
    press_keys({"Scroll_Lock"});
    ASSERT_TRUE(wait_until([&] { return count_log_lines(log_file("performance.log"), "Capture: ") == 1; }, 90s));
    std::this_thread::sleep_for(300ms);
    // The preview, still open over the middle of the game, stays above the overlay and hides
    // the box drawn there; moved aside, it uncovers the box without another cycle.
    save_artifact("editor_merge_translated", grab_root());
    EXPECT_EQ(count_box_colour(grab_root(to_cv(window_rect(PREVIEW_TITLE)))), 0);
    run_xdotool("windowmove " + std::to_string(find_window(PREVIEW_TITLE)) + " 1000 480");
    cv::Mat box;
    EXPECT_TRUE(wait_until(
        [&] {
            cv::inRange(grab_root(to_cv(target)), cv::Scalar(20, 20, 20), cv::Scalar(30, 30, 30), box);
            return cv::countNonZero(box) > 0;
        },
        5s));
    save_artifact("editor_merge_translated_preview_aside", grab_root());
    const std::string blocks = read_file(log_file("verbose_blocks.log"));
    EXPECT_EQ(count_log_lines(log_file("verbose_blocks.log"), "ReqLLM: True"), 1) << blocks;
    EXPECT_NE(blocks.find("BlockID: 1 | Source: 'The merchant opened his shop at dawn today Every"), std::string::npos)
        << blocks;
    // One translation, centred in the block both lines make, between the lines; the first
    // line's own block would have centred it on that line.
    const cv::Rect drawn = cv::boundingRect(box);
    const int centre = drawn.y + drawn.height / 2;
    EXPECT_GT(centre, 135) << drawn;
    EXPECT_LT(centre, 200) << drawn;
}

}  // namespace
