/*
 * Drives OcrEngine through a scripted backend factory that records each build's parameters and the
 * size of every picture it is given. The tests cover model folder choice, when the engine
 * rebuilds, how raw lines become numbered items, and failures that leave the engine retrying.
 * Further tests check model names from model files, hex colours as HSV ranges for the colour mask,
 * and the size limit on the preprocessing upscale.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "ocr/model_info.h"
#include "ocr/ocr_engine.h"
#include "ocr/preprocess.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

// A backend that answers every picture with the same lines and counts what it saw.
struct ScriptedBackend final : OcrBackend {
    // The one page returned for every picture, whatever its content.
    OcrPage page;
    // Points into the fixture, so sizes from all builds of one engine land in a single list.
    std::vector<cv::Size>* seen = nullptr;
    std::vector<OcrPage> predict(const cv::Mat& bgr) override {
        if (seen) seen->push_back(bgr.size());
        return {page};
    }
    std::string device_name() const override { return "CPU"; }
};

// Corners go clockwise from top-left.
Polygon rect_polygon(float x1, float y1, float x2, float y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }

class OcrEngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The detector folder must exist for a build to succeed; the missing-folder test deletes
        // it. The Japanese recogniser folder is never created, yet the plan still names it.
        fs::create_directories(program.path() / "models" / "PP-OCRv5_mobile_det");
        fs::create_directories(program.path() / "models" / "PP-OCRv6_tiny_rec");
        fs::create_directories(program.path() / "models" / "korean_PP-OCRv5_mobile_rec_infer");
    }

    OcrBackendFactory scripted(OcrPage page) {
        // page is captured by value, so each build gets its own copy. Each call also appends its
        // parameters to built, so built.size() counts factory calls.
        return [this, page](const OcrBackendParams& params) {
            built.push_back(params);
            auto backend = std::make_unique<ScriptedBackend>();
            backend->page = page;
            backend->seen = &seen;
            return backend;
        };
    }

    test::TempDir program;
    Config cfg{DEFAULTS()};
    std::vector<OcrBackendParams> built;
    std::vector<cv::Size> seen;
    // 400 wide and 200 high, so the doubled picture is 800 by 400.
    cv::Mat frame = cv::Mat(200, 400, CV_8UC3, cv::Scalar(30, 30, 30));
};

TEST_F(OcrEngineFixture, ModelFolderAndLanguageFollowTheSourceLanguage) {
    struct Case {
        const char* source;
        const char* rec_folder;
        const char* ocr_lang;
    } cases[] = {
        {"ko", "models/korean_PP-OCRv5_mobile_rec_infer", "korean"},
        {"ja", "models/japan_PP-OCRv3_mobile_rec_infer", "japan"},
        {"ru", "models/cyrillic_PP-OCRv5_mobile_rec_infer", "cyrillic"},
        {"th", "models/th_PP-OCRv5_mobile_rec_infer", "thai"},
        {"fr", "models/PP-OCRv6_tiny_rec", "en"},
        {"zh-tw", "models/PP-OCRv6_tiny_rec", "ch"},
        {"EN", "models/PP-OCRv6_tiny_rec", "en"},
        {"xx", "models/PP-OCRv6_tiny_rec", "en"},
    };
    // fr and unknown codes fall back to the tiny recogniser with en. zh-tw maps to ch on the same
    // folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        cfg.set("source_lang", c.source);
        const auto plan = plan_ocr_build(cfg, "gpu", program.path());
        EXPECT_EQ(plan.params.rec_model_dir, program.path() / c.rec_folder);
        EXPECT_EQ(plan.params.ocr_lang, c.ocr_lang);
        EXPECT_EQ(plan.params.det_model_dir, program.path() / "models/PP-OCRv5_mobile_det");
    }
}

TEST_F(OcrEngineFixture, RebuildsOnlyWhenASettingThatShapesItChanges) {
    OcrEngine engine("gpu", cfg, scripted({}), program.path());
    // The second extraction reuses the instance built by the first.
    engine.extract_ocr_items(frame, 0.6);
    engine.extract_ocr_items(frame, 0.6);
    EXPECT_EQ(engine.build_count(), 1);
    EXPECT_EQ(seen.front(), cv::Size(256, 256)) << "every build is verified on a white picture";

    // A detector threshold shapes the backend, so it forces a new build.
    cfg.set("det_db_thresh", 0.35);
    engine.extract_ocr_items(frame, 0.6);
    EXPECT_EQ(engine.build_count(), 2);
    EXPECT_DOUBLE_EQ(built.back().detector.det_db_thresh, 0.35);

    cfg.set("source_lang", "ko");
    engine.extract_ocr_items(frame, 0.6);
    EXPECT_EQ(engine.build_count(), 3);
    EXPECT_EQ(built.back().ocr_lang, "korean");
    cfg.set("use_ocr_clahe", true);  // preprocessing does not shape the instance
    engine.extract_ocr_items(frame, 0.6);
    EXPECT_EQ(engine.build_count(), 3);
    // Comes from ScriptedBackend::device_name of the current instance.
    EXPECT_EQ(engine.loaded_device(), "CPU");
}

TEST_F(OcrEngineFixture, ItemsAreFilteredNumberedAndMappedBackFromTheEnlargedPicture) {
    OcrPage page;
    // With upscaling the backend works on the doubled picture, so boxes are halved. For example,
    // 401.7 becomes 200.85 and ends up as 200 in the item box.
    page.polygons = {rect_polygon(200, 20, 401.7f, 60), rect_polygon(10, 100, 50, 120), rect_polygon(10, 150, 300, 190),
                     rect_polygon(0, 0, 5, 5)};
    page.texts = {"  Open   the gate ", "Low", "Talk to the guard", "   "};
    page.scores = {0.95, 0.59, 0.8};  // the fourth line has no score: the lists are walked to the shortest
    cfg.set("use_ocr_upscale", true);
    OcrEngine engine("gpu", cfg, scripted(page), program.path());
    const auto items = engine.extract_ocr_items(frame, 0.6);
    // Low scores 0.59, below 0.6, and is dropped. The fourth line is left out too.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[0].text, "Open the gate");
    EXPECT_EQ(items[0].box(), (std::array<int, 4>{100, 10, 200, 30}));
    EXPECT_EQ(items[1].id, 2) << "a rejected line uses no number";
    EXPECT_EQ(items[1].text, "Talk to the guard");
    EXPECT_EQ(seen.back(), cv::Size(800, 400)) << "the backend sees the enlarged picture";
    // Counts only lines written in this run's log.
    EXPECT_EQ(test::count_log_lines("ocr.log", "Successfully extracted 2 OCR items"), 1);
}

TEST_F(OcrEngineFixture, MissingModelFolderGivesNoItemsAndIsTriedAgain) {
    fs::remove_all(program.path() / "models" / "PP-OCRv5_mobile_det");
    OcrEngine engine("gpu", cfg, scripted({}), program.path());
    const std::string expected =
        "Local detection model directory is missing! Path: " + (program.path() / "models/PP-OCRv5_mobile_det").string();
    // Two attempts show that a failed build is not cached: each extraction tries again, logs the
    // same three lines, and raises the build count.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_TRUE(engine.extract_ocr_items(frame, 0.6).empty());
        // The error line itself, then the failed build and the aborted extraction quoting it.
        EXPECT_EQ(test::count_log_lines("ocr.log", expected), attempt * 3);
        EXPECT_EQ(engine.build_count(), attempt);
    }
    EXPECT_GE(test::count_log_lines("ocr.log", "Aborting OCR extraction due to initialization failure"), 2);
    // No instance was ever built, so no device is reported.
    EXPECT_EQ(engine.loaded_device(), "");
}

TEST_F(OcrEngineFixture, BadFramesGiveNoItemsAndALogLine) {
    OcrEngine engine("gpu", cfg, scripted({}), program.path());
    EXPECT_TRUE(engine.extract_ocr_items(cv::Mat(), 0.6).empty());
    // A 1x1 single-channel picture fails just like an empty one. Each failure writes one log line.
    EXPECT_TRUE(engine.extract_ocr_items(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)), 0.6).empty());
    EXPECT_EQ(test::count_log_lines("ocr.log", "Failed during OCR item extraction"), 2);
}

TEST(ModelInfo, NameComesFromJsonThenYamlThenConfiguration) {
    test::TempDir dir;
    // With neither file present, the configured name is used.
    EXPECT_EQ(read_model_name(dir.path(), "configured"), "configured");
    test::write_file(dir / "inference.yml", "Global:\n  model_name: 'from_yaml' \n");
    EXPECT_EQ(read_model_name(dir.path(), "configured"), "from_yaml");
    // Unparsable JSON is skipped and the YAML name still wins. Once valid JSON is present, it
    // takes precedence.
    test::write_file(dir / "inference.json", "{not json");
    EXPECT_EQ(read_model_name(dir.path(), "configured"), "from_yaml");
    test::write_file(dir / "inference.json", R"({"model_name": "from_json"})");
    EXPECT_EQ(read_model_name(dir.path(), "configured"), "from_json");
}

TEST(ColourMask, HsvRangesOfHexColours) {
    struct Case {
        const char* colour;
        std::vector<HsvRange> expected;
    } cases[] = {
        {"#FFFF00", {{cv::Scalar(20, 205, 205), cv::Scalar(40, 255, 255)}}},
        {"FF0000", {{cv::Scalar(0, 205, 205), cv::Scalar(10, 255, 255)}, {cv::Scalar(170, 205, 205), cv::Scalar(179, 255, 255)}}},
        {" ##FFFFFF ", {{cv::Scalar(0, 0, 205), cv::Scalar(179, 50, 255)}}},
        // White space of any script around an entry, as pasted: the trim of every text field.
        {"\u00a0#FFFFFF\u3000", {{cv::Scalar(0, 0, 205), cv::Scalar(179, 50, 255)}}},
        {"#202020", {{cv::Scalar(0, 0, 40), cv::Scalar(179, 50, 82)}}},
        {"#FFF", {}},
        {"#GGGGGG", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(get_hsv_range(c.colour), c.expected);
    }
}

TEST(ColourMask, KeepsTextColoursAndBlackensTheRest) {
    cv::Mat img(10, 30, CV_8UC3, cv::Scalar(40, 120, 60));    // green background
    img(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(255, 255, 255));  // white text
    img(cv::Rect(10, 0, 10, 10)).setTo(cv::Scalar(200, 60, 20));   // blue text, a custom colour
    PreprocessOptions options;
    options.color_mask = true;
    // The bad and empty entries are ignored. #143CC8 is RGB 20, 60, 200, which is the BGR blue
    // used below.
    options.custom_colors = "bad, #143CC8 ,";
    const cv::Mat out = preprocess_frame(img, options);
    // White survives although it is not in the custom list. The green background matches nothing
    // and turns black.
    EXPECT_EQ(out.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(out.at<cv::Vec3b>(5, 15), cv::Vec3b(200, 60, 20));
    EXPECT_EQ(out.at<cv::Vec3b>(5, 25), cv::Vec3b(0, 0, 0));

    options = {};
    options.upscale = options.clahe = options.bilateral = true;
    // The upscale doubles 30 by 10 to 60 by 20 even with CLAHE and the bilateral filter turned on.
    EXPECT_EQ(preprocess_frame(img, options).size(), cv::Size(60, 20));
}

TEST(Preprocess, TheUpscaleStopsWhereTheDoubledPictureWouldBeTooLarge) {
    PreprocessOptions upscale;
    upscale.upscale = true;
    const struct {
        cv::Size size;
        bool doubled;
    } cases[] = {{{1920, 1080}, true}, {{2560, 1440}, true}, {{2048, 2048}, true}, {{2049, 2048}, false},
                 {{3840, 2160}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        const cv::Mat frame(c.size, CV_8UC3, cv::Scalar(30, 30, 30));
        // bounded_for returns the options with upscale turned off when the frame is too large.
        const PreprocessOptions bounded = bounded_for(upscale, frame);
        EXPECT_EQ(bounded.upscale, c.doubled);
        EXPECT_EQ(preprocess_frame(frame, bounded).size(), c.doubled ? c.size * 2 : c.size);
    }
}

}  // namespace
}  // namespace qvo
