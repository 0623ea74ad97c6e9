#pragma once
// Game-like screens rendered at test time with real fonts, with the ground truth of every
// text line drawn on them, so OCR can be measured without committing large images.

#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

namespace qvo::fixtures {

enum class Script { English, Japanese, Korean, SimplifiedChinese };

inline constexpr Script kAllScripts[] = {Script::English, Script::Japanese, Script::Korean,
                                         Script::SimplifiedChinese};

// "english", "japanese", "korean", "simplified_chinese": for file and test names.
std::string_view script_name(Script script);

// One drawn line. The box is the tight pixel bounds of the drawn glyphs, outline included:
// the bounding rectangle of the glyph outlines as painted (QPainterPath::boundingRect at the
// draw position, not font metrics) rounded outwards; right and bottom exclusive.
// role: "dialogue", "name_tag", "menu", "menu_selected", "banner", "hint", "hud", "title".
struct TextLine {
    std::string text;
    std::string role;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RenderedFrame {
    cv::Mat bgr;  // CV_8UC3
    std::vector<TextLine> lines;
};

// Text rendering needs a QGuiApplication: when the process has no application object, the
// first call creates one (offscreen unless QT_QPA_PLATFORM is set), so call these from the
// main thread.

// A game screen: textured background with noise, a translucent dialogue box with 2-3 lines
// and a name tag, a menu of 3-4 items with one highlighted, a quest banner, a small hint line
// and 2-3 outlined HUD labels straight on the background (10-13 lines). Layout and font sizes
// scale with the frame; sizes below are for 1080 rows. Deterministic for a given seed.
// Throws std::invalid_argument for a size below 640x360, std::runtime_error when the Noto
// CJK fonts are not installed.
RenderedFrame render_game_frame(Script script, unsigned seed = 1, int width = 1920,
                                int height = 1080);

// A title card on a bright world: three bold serif titles in light colours with a 3 px dark
// outline (36-40, 40-44 and 44-48 px at 1080 rows, role "title") and three outlined gauges of
// a word and a number, such as "HP 87/140" (role "hud"). Deterministic for a given seed; the
// same size limits and font requirement as render_game_frame.
RenderedFrame render_title_frame(Script script, unsigned seed = 1, int width = 1920, int height = 1080);

// An 800x200 crop of a dialogue box: three dialogue lines on a dark box.
RenderedFrame render_dialogue_crop(Script script, unsigned seed = 1);

// The background render_game_frame draws on for the same seed and size, without any text or
// panels.
cv::Mat render_plain_background(unsigned seed = 1, int width = 1920, int height = 1080);

// Edit distance over Unicode code points divided by the reference length, after NFKC
// normalisation and with all white space removed. An empty reference counts every
// hypothesis character as an error (the denominator is at least 1).
double character_error_rate(const std::string& reference, const std::string& hypothesis);

}  // namespace qvo::fixtures
