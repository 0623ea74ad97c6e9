// The inspect command's arguments and report texts, without running any engine.

#include <sstream>

#include <gtest/gtest.h>

#include "app/inspect/image_input.h"
#include "app/inspect/inspect_args.h"
#include "app/inspect/inspect_report.h"
#include "core/defaults.h"
#include "inspect_schema.h"

namespace qvo {
namespace {

// Options take their value either as the next word or after "=". Bare words anywhere are inputs,
// kept in order. After "--" even a word that starts with dashes is an input, so "--odd.png" comes
// third, after "a.png" and "shots".
TEST(InspectArgs, ParsesEveryOptionInBothSpellings) {
    const ParsedInspectArgs parsed =
        parse_inspect_args({"a.png", "--source-lang", "ja", "--target-lang=ko", "shots", "--config", "c.json",
                            "--translate", "--render", "out", "--items-tsv=tsv", "--output", "r.json", "--", "--odd.png"});
    // An empty error means the parse succeeded; the ASSERT stops here so the checks below never
    // read arguments from a failed parse.
    ASSERT_EQ(parsed.error, "");
    const InspectArgs& a = parsed.args;
    EXPECT_EQ(a.inputs, (std::vector<std::filesystem::path>{"a.png", "shots", "--odd.png"}));
    EXPECT_EQ(a.source_lang, "ja");
    EXPECT_EQ(a.target_lang, "ko");
    EXPECT_EQ(a.config_file, std::filesystem::path("c.json"));
    EXPECT_TRUE(a.translate);
    EXPECT_EQ(a.render_dir, std::filesystem::path("out"));
    EXPECT_EQ(a.items_tsv_dir, std::filesystem::path("tsv"));
    EXPECT_EQ(a.output, std::filesystem::path("r.json"));
    EXPECT_FALSE(a.help);
}

// Error texts are compared in full, so rewording a message breaks this table; language codes are
// matched as written, so "EN" is refused.
TEST(InspectArgs, RejectsWhatCannotRun) {
    const struct {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{}, "no image given"},
        {{"--translate"}, "no image given"},
        {{"a.png", "--frobnicate"}, "unknown option: --frobnicate"},
        {{"a.png", "--render=x", "--colour=red"}, "unknown option: --colour"},
        {{"a.png", "--output"}, "option --output needs a value"},
        {{"a.png", "--config="}, "option --config needs a value"},
        {{"a.png", "--source-lang", "klingon"}, "unknown language for --source-lang: klingon"},
        {{"a.png", "--target-lang", "EN"}, "unknown language for --target-lang: EN"},
    };
    for (const auto& c : cases) {
        // Names the argument list of the failing case, since all cases share one loop.
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(parse_inspect_args(c.words).error, c.error);
    }
    // Help wins over everything else, even a missing image.
    const ParsedInspectArgs help = parse_inspect_args({"--help", "--frobnicate"});
    // Only the help flag is checked here; the error text that "--frobnicate" would give is not.
    EXPECT_TRUE(help.args.help);
    EXPECT_TRUE(parse_inspect_args({"-h"}).args.help);
    // A code with a region part such as "zh-tw" is known; the empty string is not.
    EXPECT_TRUE(is_known_language("zh-tw"));
    EXPECT_FALSE(is_known_language(""));
}

// Shorthand taking the box as two corners, x1 y1 then x2 y2.
OcrItem item(int id, std::string text, double score, int x1, int y1, int x2, int y2) {
    return make_ocr_item(id, text, score, {x1, y1, x2, y2});
}

// A paragraph of two lines, the first merged from two fragments: the block lists every
// recognised fragment it was built from, and no item of another block.
ImageReport sample_report() {
    ImageReport report;
    report.file = "shot.png";
    report.width = 640;
    report.height = 360;
    report.items = {item(1, "Open the", 0.9, 10, 10, 90, 30), item(2, "gate now", 0.8, 100, 10, 180, 30),
                    item(3, "before dusk", 0.95, 10, 40, 120, 60), item(4, "42", 0.99, 500, 300, 530, 320)};
    // The merged line spans the first fragment's left edge (10) to the second's right edge (180),
    // with a score between theirs (0.9 and 0.8).
    OcrItem line = item(1, "Open the gate now", 0.85, 10, 10, 180, 30);
    // The block holds the merged line plus item 3; `item_ids_of` maps it back to the fragments 1,
    // 2 and 3, as the test below checks.
    TranslationBlock paragraph = make_block(1, {line, report.items[2]});
    paragraph.match_key = "open the gate now before dusk";
    TranslationBlock number = make_block(2, {report.items[3]});
    number.match_key = "42";
    // Fields in order: block, fragment ids, skip rule (nullopt means not skipped), translation,
    // translation source; the number block is skipped by "no_letter".
    report.blocks = {{paragraph, item_ids_of(paragraph, report.items), std::nullopt, "Öffne das Tor", "cache"},
                     {number, item_ids_of(number, report.items), "no_letter", "<SKIP>", "skipped"}};
    Config config{DEFAULTS()};
    // The program folder given here is where the settings place the model folders, for example
    // "/opt/quelvo/models/PP-OCRv5_mobile_det".
    report.settings = inspect_settings_json(config, "/opt/quelvo");
    // Order matters: the JSON keeps insertion order, and the test checks that "decode" comes
    // first.
    report.timings_ms = {{"decode", 1.5}, {"ocr", 900.0}, {"group", 0.3}, {"rules", 0.2}, {"total", 902.0}};
    return report;
}

// Worked case: day/shot gives "shot". night/shot collides, and "shot-2" is already night/shot-2's
// own stem, so it takes "shot-3". dawn/shot.jpg takes "shot-4", because the extension plays no
// part.
TEST(InspectOutputs, ImagesOfOneStemFromTwoFoldersKeepTheirOwnOutputs) {
    const std::vector<std::filesystem::path> files = {"day/shot.png", "night/shot.png", "night/shot-2.png",
                                                      "dawn/shot.jpg", "menu.png"};
    // "shot-2" is an image's own stem: the second "shot" goes past it.
    EXPECT_EQ(output_stems(files), (std::vector<std::string>{"shot", "shot-3", "shot-2", "shot-4", "menu"}));
    EXPECT_TRUE(output_stems({}).empty());
}

TEST(InspectReport, ImageJsonFollowsTheSchemaAndNamesItsParts) {
    const ImageReport report = sample_report();
    // The paragraph lists its original fragments 1, 2, 3, not the merged line's single id.
    EXPECT_EQ(report.blocks[0].item_ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(report.blocks[1].item_ids, (std::vector<int>{4}));

    const Json image = image_json(report);
    EXPECT_EQ(test::schema_violation(image, test::inspect_image_schema()), "");
    const Json& block = image["blocks"][0];
    EXPECT_EQ(block["kind"], "paragraph");
    // The union of the block's lines, written as doubles: left 10 and right 180 from the first
    // line, top 10, and bottom 60 from item 3.
    EXPECT_EQ(block["bbox"], Json({10.0, 10.0, 180.0, 60.0}));
    // The block's lines are joined with a single space.
    EXPECT_EQ(block["source_text"], "Open the gate now before dusk");
    // `skipped` is false because this block's skip rule is nullopt.
    EXPECT_EQ(block["skipped"], false);
    EXPECT_EQ(block["translation_source"], "cache");
    EXPECT_EQ(image["blocks"][1]["skip_rule"], "no_letter");
    EXPECT_EQ(image["settings"]["ocr"]["det_model_dir"], "/opt/quelvo/models/PP-OCRv5_mobile_det");
    EXPECT_EQ(image["timings_ms"].begin().key(), "decode");

    // Without translation the translation members are left out; an unusable image carries
    // its error alone.
    ImageReport plain = report;
    // The comma operator clears both translation fields of each block in one statement.
    for (BlockReport& b : plain.blocks) b.translation.reset(), b.translation_source.clear();
    const Json untranslated = image_json(plain);
    // The key is left out entirely rather than written as null, and the schema still accepts it.
    EXPECT_FALSE(untranslated["blocks"][0].contains("translation"));
    EXPECT_EQ(test::schema_violation(untranslated, test::inspect_image_schema()), "");
    ImageReport unusable;
    unusable.file = "bad.png";
    unusable.error = "cannot read image bad.png: no such file";
    const Json broken = image_json(unusable);
    // A failed image is exactly file plus error; it lacks the schema's required keys, so no schema
    // check is made on it.
    EXPECT_EQ(broken, Json({{"file", "bad.png"}, {"error", "cannot read image bad.png: no such file"}}));
}

TEST(InspectReport, TsvParsesBackToTheItems) {
    const std::vector<OcrItem> items = sample_report().items;
    // Each line holds x1 y1 x2 y2 score, a tab, then the text; `>>` skips the spaces or tabs
    // between the numbers.
    std::istringstream lines(items_tsv(items));
    std::string line;
    std::size_t i = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(i, items.size());
        std::istringstream fields(line);
        int x1, y1, x2, y2;
        double score;
        fields >> x1 >> y1 >> x2 >> y2 >> score;
        // Consumes exactly the one tab so that `getline` takes the rest, spaces included, as the
        // text.
        fields.get();  // the tab before the text
        std::string text;
        std::getline(fields, text);
        EXPECT_EQ((std::array{x1, y1, x2, y2}), items[i].box());
        // The tolerance allows the TSV to round the score.
        EXPECT_NEAR(score, items[i].score, 1e-4);
        EXPECT_EQ(text, items[i].text);
        ++i;
    }
    // Fails if the TSV had fewer lines than items.
    EXPECT_EQ(i, items.size());
}

}  // namespace
}  // namespace qvo
