// The program's inspect command on rendered game screens and on broken input: what it
// reports equals what the engines give through the library, and bad input is refused by
// name without stopping the rest.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include "core/config_file.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "grammar/grammar_pass.h"
#include "inspect_schema.h"
#include "ocr/ocr_engine.h"
#include "records/zones.h"
#include "run_inspect.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

using test::Json;

// Each test gets a fresh temporary folder, with "appdata" as the program's data folder and "shots"
// for the images written into it.
class InspectProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders must exist before `write_frame` writes into shots_ or the program runs.
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(shots_);
    }
    // A configuration file as a user's would be: defaults, some changed.
    std::filesystem::path write_config(Json changes) {
        // The file starts from the full defaults, so only the changed keys differ from a stock
        // install; "ui_lang" is fixed to "en".
        Json content = DEFAULTS();
        content["ui_lang"] = "en";
        // `update` replaces whole top-level values, so a change to "exclude_zones" overwrites the
        // default list instead of merging into it.
        content.update(changes);
        const auto path = temp_ / "config.json";
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(path) << content.dump(2);
        return path;
    }
    std::filesystem::path write_frame(const std::string& name, unsigned seed, int width, int height) {
        const auto path = shots_ / name;
        // The seed selects what is drawn; the same seed and size give the same frame.
        cv::imwrite(path.string(), fixtures::render_game_frame(fixtures::Script::English, seed, width, height).bgr);
        return path;
    }
    test::InspectResult inspect(const std::vector<std::string>& args) { return test::run_inspect(args, data_, temp_.path()); }

    test::TempDir temp_;
    // temp_ is declared first, so it already exists when these two paths are built from it.
    std::filesystem::path data_ = temp_ / "appdata";
    std::filesystem::path shots_ = temp_ / "shots";
};

// Reads only the first four numbers of each line, the box, and ignores the score and text.
std::vector<std::array<int, 4>> tsv_boxes(const std::filesystem::path& path) {
    std::vector<std::array<int, 4>> boxes;
    std::istringstream lines(test::read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::array<int, 4> box{};
        fields >> box[0] >> box[1] >> box[2] >> box[3];
        boxes.push_back(box);
    }
    return boxes;
}

TEST_F(InspectProgram, FolderOfFramesGivesTheLibrarysItemsAndBlocks) {
    // The grammar pass on and an exclude zone over the lower left (the dialogue box), so
    // both are part of what must agree.
    const auto config_file =
        write_config({{"enable_grammar_pass", true}, {"exclude_zones", Json::array({{0.0, 0.6, 0.5, 1.0}})}});
    // Written out of name order: the progress lines below show that a folder's images are
    // processed sorted by name.
    write_frame("b_small.png", 3, 1280, 720);
    write_frame("a_full.png", 1, 1920, 1080);
    const auto tsv_dir = temp_ / "tsv";
    const auto report = temp_ / "report.json";
    const test::InspectResult run = inspect(
        {shots_.string(), "--config", config_file.string(), "--items-tsv", tsv_dir.string(), "--output", report.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // With `--output` the report goes to the file, progress goes to stderr, and stdout stays
    // empty.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("[1/2] a_full.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[2/2] b_small.png"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 image(s), 0 failed"), std::string::npos) << run.err;

    const Json document = Json::parse(test::read_file(report));
    ASSERT_EQ(document["images"].size(), 2u);
    Config cfg;
    // Builds an independent engine from the same file, so that the expected items and blocks come
    // from the library and not from the program.
    load_config_read_only(cfg, config_file);
    OcrEngine engine("gpu", cfg, {}, QVO_PROGRAM_DIR);
    for (const Json& image : document["images"]) {
        SCOPED_TRACE(image["file"].get<std::string>());
        EXPECT_EQ(test::schema_violation(image, test::inspect_image_schema()), "");
        const cv::Mat frame = cv::imread(image["file"].get<std::string>());
        EXPECT_EQ(image["width"], frame.cols);
        EXPECT_EQ(image["height"], frame.rows);

        // When the config has no "min_score" key, the fallback is 0.6.
        const std::vector<OcrItem> items = engine.extract_ocr_items(frame, cfg.get_double("min_score", 0.6));
        ASSERT_EQ(image["items"].size(), items.size());
        // A floor on the count, so that two empty results cannot agree vacuously.
        ASSERT_GE(items.size(), 8u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Json& got = image["items"][i];
            EXPECT_EQ(got["id"], items[i].id);
            EXPECT_EQ((std::array{got["x1"].get<int>(), got["y1"].get<int>(), got["x2"].get<int>(), got["y2"].get<int>()}),
                      items[i].box());
            EXPECT_EQ(got["text"], items[i].text);
            EXPECT_DOUBLE_EQ(got["score"].get<double>(), items[i].score);
        }
        const auto stem = std::filesystem::path(image["file"].get<std::string>()).stem().string();
        // One TSV per image, named after the image's stem.
        const auto boxes = tsv_boxes(tsv_dir / (stem + ".tsv"));
        ASSERT_EQ(boxes.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(boxes[i], items[i].box());

        std::vector<TranslationBlock> blocks =
            make_blocks(items, frame.rows, cfg, 1, frame.cols, nullptr, make_grammar_pass_hook());
        const std::size_t before_zones = blocks.size();
        blocks = filter_blocks_by_zones(std::move(blocks), {}, read_zones(cfg, EXCLUDE_ZONES), frame.cols, frame.rows);
        // The zone must remove at least one block, or the exclusion would not be tested.
        EXPECT_LT(blocks.size(), before_zones);
        // Blocks whose normalised text is empty are dropped as the program does, and block ids
        // then count from 1 over the blocks that remain.
        std::erase_if(blocks, [](const TranslationBlock& b) { return normalize_for_matching(b.source_text).empty(); });
        ASSERT_EQ(image["blocks"].size(), blocks.size());
        ASSERT_GE(blocks.size(), 4u);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Json& got = image["blocks"][i];
            const TranslationBlock& want = blocks[i];
            EXPECT_EQ(got["block_id"], i + 1);
            EXPECT_EQ(got["kind"], want.kind);
            EXPECT_EQ(got["bbox"], Json(want.bbox));
            EXPECT_EQ(got["source_text"], want.source_text);
            // The match key is the normalised source text with hotkeys cleaned from it.
            EXPECT_EQ(got["match_key"], clean_hotkeys(normalize_for_matching(want.source_text)));
            const auto rule = skip_rule(want.source_text, &cfg);
            // No rule is written as JSON null, not as an empty string.
            EXPECT_EQ(got["skip_rule"], rule ? Json(std::string(*rule)) : Json(nullptr));
        }
        EXPECT_EQ(image["settings"]["grouping"]["enable_grammar_pass"], true);
    }
}

// Most significant byte first, as PNG stores lengths and CRCs.
void put_big_endian(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
}

// A chunk is the data length, then the type and data, then a CRC taken over type plus data only,
// not over the length.
void put_png_chunk(std::string& bytes, const std::string& type, const std::string& data) {
    put_big_endian(bytes, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    bytes += body;
    put_big_endian(bytes, static_cast<std::uint32_t>(
                              ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A PNG that claims width x height RGB pixels and holds almost none: a reader learns the
// size from the header, and a decoder that trusted it would reserve the whole picture.
void write_png_header(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    std::string header;
    put_big_endian(header, width);
    put_big_endian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    put_png_chunk(bytes, "IHDR", header);
    put_png_chunk(bytes, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));  // an empty zlib stream
    put_png_chunk(bytes, "IEND", "");
    test::write_file(path, bytes);
}

// Four bad inputs come before the good one: a missing file, text named .png, a 0x0 header, and a
// 20000x20000 header.
TEST_F(InspectProgram, BadImagesAreNamedAndTheOthersStillRun) {
    const auto config_file = write_config(Json::object());
    const auto good = write_frame("good.png", 2, 1024, 768);
    const auto missing = shots_ / "missing.png";
    const auto text = shots_ / "notes.png";
    test::write_file(text, "this is not a picture\n");
    const auto empty = shots_ / "empty.png";
    write_png_header(empty, 0, 0);
    const auto huge = shots_ / "huge.png";
    write_png_header(huge, 20000, 20000);

    const test::InspectResult run = inspect({missing.string(), text.string(), empty.string(), huge.string(),
                                             good.string(), "--config", config_file.string()});
    // Status 2 when some images fail while others succeed.
    EXPECT_EQ(run.status, 2) << run.err;
    for (const auto& bad : {missing, text, empty, huge})
        EXPECT_NE(run.err.find("cannot read image " + bad.string()), std::string::npos) << bad << run.err;
    // The size is refused from the header alone, before any decoding.
    EXPECT_NE(run.err.find("20000x20000 is larger than the limit"), std::string::npos) << run.err;
    // The huge picture was never decoded (1.2 GB); OCR of the good one needs a few hundred MB.
    EXPECT_LT(run.max_rss_kb, 700 * 1024);

    const Json images = Json::parse(run.out)["images"];
    ASSERT_EQ(images.size(), 5u);
    // Failed images keep their place in the argument order, each carrying an error.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(images[i].contains("error")) << images[i];
    EXPECT_FALSE(images[4].contains("error"));
    EXPECT_GE(images[4]["items"].size(), 5u);
}

// Each bad argument list exits with status 2 and prints nothing on stdout, so no partial report
// appears.
TEST_F(InspectProgram, BadArgumentsStopBeforeAnyImage) {
    const auto good = write_frame("good.png", 1, 640, 360);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{good.string(), "--frobnicate"}, "unknown option: --frobnicate"},
        {{good.string(), "--source-lang", "xx"}, "unknown language for --source-lang: xx"},
        {{good.string(), "--config", (temp_ / "absent.json").string()}, "cannot read configuration"},
        {{}, "no image given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const test::InspectResult run = inspect(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const test::InspectResult help = inspect({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help goes to stdout and exits with status 0.
    EXPECT_NE(help.out.find("Usage: quelvo inspect IMAGE..."), std::string::npos);
}

TEST_F(InspectProgram, AReportThatCannotBeWrittenIsAFailure) {
    const auto frame = write_frame("frame.png", 1, 640, 360);
    // /dev/full is the stdout target; every write to it fails for lack of space, which turns a
    // finished run into status 1.
    const test::InspectResult run = test::run_inspect({frame.string()}, data_, temp_.path(), "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write the report to standard output"), std::string::npos) << run.err;
    // Its logs stay apart from a running program's.
    EXPECT_TRUE(std::filesystem::exists(data_ / "QVO" / "logs" / "inspect" / "ocr.log"));
    EXPECT_FALSE(std::filesystem::exists(data_ / "QVO" / "logs" / "ocr.log"));
}

TEST_F(InspectProgram, TranslateWithoutAModelFailsAfterPrintingTheOcrPart) {
    const auto config_file = write_config({{"model_path", (temp_ / "missing.gguf").string()}});
    const auto frame = write_frame("frame.png", 1, 1280, 720);
    const test::InspectResult run = inspect({frame.string(), "--config", config_file.string(), "--translate"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no translation model"), std::string::npos) << run.err;
    // Even with status 1, stdout still holds the OCR part of the report.
    const Json image = Json::parse(run.out)["images"][0];
    EXPECT_EQ(test::schema_violation(image, test::inspect_image_schema()), "");
    ASSERT_FALSE(image["blocks"].empty());
    for (const Json& block : image["blocks"]) {
        const std::string source = block["translation_source"];
        // Without a model, each block is either marked "no_model" or skipped by a rule.
        EXPECT_TRUE(source == "no_model" || source == "skipped") << block;
    }
}

}  // namespace
}  // namespace qvo
