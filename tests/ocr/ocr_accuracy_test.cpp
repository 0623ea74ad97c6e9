// The real engine (detector + recogniser with the prepared model folders) on rendered game
// screens: which lines it finds and how well it reads them.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>

#include <QRegularExpression>
#include <QString>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/defaults.h"
#include "frame_fixtures.h"
#include "ocr/ocr_engine.h"

namespace qvo {
namespace {

using fixtures::Script;

const char* source_lang(Script s) {
    switch (s) {
        case Script::English: return "en";
        case Script::Japanese: return "ja";
        case Script::Korean: return "ko";
        case Script::SimplifiedChinese: return "zh";
    }
    return "en";
}

double max_cer(Script s) { return s == Script::English ? 0.02 : 0.12; }

int intersection_area(const OcrItem& item, const fixtures::TextLine& line) {
    const int w = std::min(item.x2, line.x2) - std::max(item.x1, line.x1);
    const int h = std::min(item.y2, line.y2) - std::max(item.y1, line.y1);
    return (w > 0 && h > 0) ? w * h : 0;
}

// The text read for one drawn line: every item lying mostly on it, left to right (the
// detector may split a line in two).
std::string text_read_for(const fixtures::TextLine& line, const std::vector<OcrItem>& all, std::vector<bool>& claimed) {
    std::vector<std::size_t> parts;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int area = all[i].w() * all[i].h();
        if (area > 0 && intersection_area(all[i], line) * 2 >= area) parts.push_back(i);
    }
    std::sort(parts.begin(), parts.end(), [&](std::size_t a, std::size_t b) { return all[a].x1 < all[b].x1; });
    std::string text;
    for (auto i : parts) {
        claimed[i] = true;
        text += (text.empty() ? "" : " ") + all[i].text;
    }
    return text;
}

// Characters the error rate counts: NFKC form, white space removed.
double reference_length(const std::string& text) {
    QString s = QString::fromStdString(text).normalized(QString::NormalizationForm_KC);
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return static_cast<double>(s.toUcs4().size());
}

// Errors summed over every drawn line of several frames, each line weighted by its length,
// and the lines no item was found on, by role.
class Tally {
public:
    // Scores the items read on one frame and returns the texts of items lying on no drawn line.
    std::vector<std::string> add(const fixtures::RenderedFrame& frame, const std::vector<OcrItem>& items) {
        std::vector<bool> claimed(items.size(), false);
        for (const auto& line : frame.lines) {
            const std::string read = text_read_for(line, items, claimed);
            if (read.empty()) {
                ++missed_[line.role];
                std::cout << "  " << line.role << " line not found: " << line.text << "\n";
            }
            const double cer = fixtures::character_error_rate(line.text, read);
            const double ref_len = reference_length(line.text);
            errors_ += cer * ref_len;
            reference_ += ref_len;
            if (cer > 0 && !read.empty()) {
                std::cout << "  [" << line.role << "] '" << line.text << "' read as '" << read << "'\n";
            }
        }
        std::vector<std::string> extras;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!claimed[i]) extras.push_back(items[i].text);
        }
        return extras;
    }
    double cer() const { return reference_ > 0 ? errors_ / reference_ : 0.0; }
    int missed(const std::string& role) const {
        const auto it = missed_.find(role);
        return it == missed_.end() ? 0 : it->second;
    }

private:
    double errors_ = 0, reference_ = 0;
    std::map<std::string, int> missed_;
};

class OcrAccuracy : public ::testing::TestWithParam<Script> {
protected:
    Config cfg{DEFAULTS()};
};

TEST_P(OcrAccuracy, ReadsGameScreens) {
    const Script script = GetParam();
    cfg.set("source_lang", source_lang(script));
    OcrEngine engine("gpu", cfg, {}, QVO_PROGRAM_DIR);
    Tally tally;
    for (unsigned seed : {1u, 2u}) {
        const auto frame = fixtures::render_game_frame(script, seed);
        const auto extras = tally.add(frame, engine.extract_ocr_items(frame.bgr, cfg.get_double("min_score", 0.6)));
        for (const auto& text : extras) std::cout << "  extra line: '" << text << "'\n";
    }
    EXPECT_EQ(tally.missed("dialogue"), 0);
    std::cout << fixtures::script_name(script) << " frame CER: " << tally.cer() << "\n";
    RecordProperty("cer", std::to_string(tally.cer()));
    EXPECT_LE(tally.cer(), max_cer(script));
}

// What Tesseract's fast models reach on bold serif titles with a thick outline: the Latin and
// Hangul ones read every title, the Japanese and Chinese ones lose a few to low confidence.
// The error bounds leave room for the builds' small differences (a sanitizer build renders
// the fixtures a hair differently) and stay well below what the plain reading gave.
struct TitleBounds {
    int missed_titles;  // of nine
    double cer;
};

TitleBounds title_bounds(Script s) {
    switch (s) {
        case Script::English: return {0, 0.05};
        case Script::Korean: return {0, 0.12};
        case Script::Japanese:
        case Script::SimplifiedChinese: return {4, 0.24};
    }
    return {0, 0.05};
}

// Title cards on bright worlds: large light serif titles in a dark outline and short gauges
// ("HP 87/140"). Every gauge is found, nothing is invented, and at most the bounds above of
// the titles are lost.
TEST_P(OcrAccuracy, FindsOutlinedTitlesAndGaugesOnBrightScreens) {
    const Script script = GetParam();
    cfg.set("source_lang", source_lang(script));
    OcrEngine engine("gpu", cfg, {}, QVO_PROGRAM_DIR);
    Tally tally;
    for (unsigned seed : {1u, 2u, 3u}) {
        const auto frame = fixtures::render_title_frame(script, seed);
        const auto extras = tally.add(frame, engine.extract_ocr_items(frame.bgr, cfg.get_double("min_score", 0.6)));
        for (const auto& text : extras) ADD_FAILURE() << "invented: '" << text << "' (seed " << seed << ")";
    }
    std::cout << fixtures::script_name(script) << " title card CER: " << tally.cer() << ", titles missed "
              << tally.missed("title") << " of 9\n";
    RecordProperty("title_cer", std::to_string(tally.cer()));
    EXPECT_EQ(tally.missed("hud"), 0);
    EXPECT_LE(tally.missed("title"), title_bounds(script).missed_titles);
    EXPECT_LE(tally.cer(), title_bounds(script).cer);
}

TEST_P(OcrAccuracy, InventsNothingOnPlainBackgrounds) {
    cfg.set("source_lang", source_lang(GetParam()));
    OcrEngine engine("gpu", cfg, {}, QVO_PROGRAM_DIR);
    for (unsigned seed : {1u, 2u, 3u}) {
        const auto items = engine.extract_ocr_items(fixtures::render_plain_background(seed), 0.6);
        for (const auto& it : items) ADD_FAILURE() << "invented: '" << it.text << "' at " << it.x1 << "," << it.y1;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, OcrAccuracy, ::testing::ValuesIn(fixtures::kAllScripts),
                         [](const auto& info) { return std::string(fixtures::script_name(info.param)); });

TEST(OcrModels, CorruptDetectorModelGivesNoItemsAndALogLine) {
    // A copy of the program folder whose detector file is garbage.
    namespace fs = std::filesystem;
    const fs::path program = fs::temp_directory_path() / ("qvo-corrupt-" + std::to_string(::getpid()));
    fs::create_directories(program / "models");
    fs::copy(fs::path(QVO_PROGRAM_DIR) / "models", program / "models", fs::copy_options::recursive);
    std::ofstream(program / "models/PP-OCRv5_mobile_det/inference.onnx", std::ios::trunc) << "not a model";
    Config cfg(DEFAULTS());
    OcrEngine engine("gpu", cfg, {}, program);
    EXPECT_TRUE(engine.extract_ocr_items(cv::Mat(300, 300, CV_8UC3, cv::Scalar(0, 0, 0)), 0.6).empty());
    EXPECT_TRUE(engine.extract_ocr_items(cv::Mat(300, 300, CV_8UC3, cv::Scalar(0, 0, 0)), 0.6).empty());
    EXPECT_EQ(engine.build_count(), 2) << "a failed build is tried again at the next extraction";
    fs::remove_all(program);
}

}  // namespace
}  // namespace qvo
