/*
 * Tests wrap_text and layout_fit_content against the fixed-width fake metrics: wrapping by
 * character, the wrap-width floor, the choice of font size, and the moving of the fitted box into
 * the canvas. settings() builds FitSettings with a 40 pixel wrap floor and the chosen start and
 * minimum sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_font_metrics.h"
#include "overlay/model/text_layout.h"

namespace qvo {
namespace {

using Lines = std::vector<std::string>;

// Shared by every case. In the expected values a Latin character is 7 wide at size 14, and the
// multi-byte characters measure wider.
const test::FixedWidthMetrics metrics;

// Breaks fall between characters, not words, and a space at a break is kept to start the next
// line. Each input line is trimmed and empty ones dropped. Text made only of blanks comes back
// whole, and empty text gives one empty line.
TEST(WrapText, BreaksByCharacter) {
    struct Case {
        const char* name;
        std::string text;
        double max_width;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"latin word broken inside", "abcdefghijkl", 35, {"abcde", "fghij", "kl"}},
        {"space starts the next line", "hello world", 35, {"hello", " worl", "d"}},
        {"line breaks kept, parts trimmed, empty parts dropped", "ab\n\n  cd  \n", 100, {"ab", "cd"}},
        {"character wider than the width stands alone", "abc", 5, {"a", "b", "c"}},
        {"multi-byte characters stay whole", "가나다라마", 28, {"가나", "다라", "마"}},
        {"mixed widths", "ab가cd나", 30, {"ab가", "cd나"}},
        {"long part", "abcdefghijklmnopqrstuvwxyz", 70, {"abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"nothing but blanks gives the text itself", " \n ", 100, {" \n "}},
        {"empty text", "", 100, {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wrap_text(c.text, FontSpec{"Any", 14}, c.max_width, metrics), c.expected) << c.name;
    }
}

FitSettings settings(int font_size = 14, int min_font_size = 6) {
    FitSettings s;
    s.font_family = "Fam";
    s.font_size = font_size;
    s.min_font_size = min_font_size;
    s.min_wrap_width = 40;
    return s;
}

TEST(LayoutFitContent, OneLineFittingAtTheStartSizeIsCentredOnTheSource) {
    const FitResult fit = layout_fit_content("Hello", {100, 100, 300, 130}, std::nullopt, settings(), metrics);
    EXPECT_EQ(fit.font, (FontSpec{"Fam", 14}));
    EXPECT_EQ(fit.lines, Lines{"Hello"});
    EXPECT_DOUBLE_EQ(fit.line_height, 20.0);  // line spacing 16 + 4
    // 5 x 7 + 12 wide, 20 + 12 high, around the source centre (200, 115).
    const BoxF expected{176.5, 99.0, 223.5, 131.0};
    EXPECT_EQ(fit.box, expected);
}

// Sources 40 and 20 wide both wrap at the 40 pixel floor, which holds five 7-pixel characters per
// line.
TEST(LayoutFitContent, WrapWidthNeverBelowTheFloor) {
    for (const double width : {40.0, 20.0}) {
        const FitResult fit = layout_fit_content("abcdefghijkl", {0, 0, width, 100}, 14, settings(), metrics);
        EXPECT_EQ(fit.lines, (Lines{"abcde", "fghij", "kl"})) << width;
    }
}

TEST(LayoutFitContent, ChoosesTheSize) {
    struct Case {
        const char* name;
        std::string text;
        BoxF source;
        std::optional<int> target;
        int font_size, min_font_size, expected;
    };
    // Source 100 x 20 allows a box of 108 x 30: one line, and size <= 12 for its height.
    const std::vector<Case> cases = {
        {"largest size that fits", "abcdefghijklmnop", {0, 0, 100, 20}, std::nullopt, 14, 6, 12},
        {"none fits: the policy floor of 8", std::string(200, 'x'), {0, 0, 100, 20}, std::nullopt, 14, 6, 8},
        {"none fits: the configured minimum", std::string(200, 'x'), {0, 0, 100, 20}, std::nullopt, 14, 10, 10},
        {"start size below the minimum", "ab", {0, 0, 300, 300}, std::nullopt, 8, 12, 12},
        {"target size taken as given", "abcdefghijklmnop", {0, 0, 100, 20}, 14, 14, 6, 14},
    };
    // When no size fits, the result is the larger of 8 and min_font_size. The minimum applies even
    // above the start size, and a target size skips the search.
    for (const auto& c : cases) {
        const FitResult fit = layout_fit_content(c.text, c.source, c.target, settings(c.font_size, c.min_font_size),
                                                 metrics);
        EXPECT_EQ(fit.font.size, c.expected) << c.name;
    }
}

// Boxes past the right or bottom edge are shifted to end at it, and boxes past the left or top to
// start at 0. A box wider than the canvas ends at the right edge and starts below 0, and a canvas
// of 10 pixels or less turns the shifting off.
TEST(LayoutFitContent, StaysInsideTheCanvas) {
    struct Case {
        const char* name;
        BoxF source;
        double canvas_w, canvas_h;
        BoxF expected;
    };
    // "Hello" at 14: a 47 x 32 box.
    const std::vector<Case> cases = {
        {"inside: unmoved", {100, 100, 300, 130}, 500, 400, {176.5, 99, 223.5, 131}},
        {"near the right edge: ends at it", {470, 100, 500, 130}, 500, 400, {453, 99, 500, 131}},
        {"past the left and top edges", {-20, -10, 10, 10}, 500, 400, {0, 0, 47, 32}},
        {"near the bottom edge", {100, 390, 300, 400}, 500, 400, {176.5, 368, 223.5, 400}},
        {"wider than the canvas: flush right", {0, 0, 30, 30}, 40, 400, {-7, 0, 40, 32}},
        {"canvas of 10 pixels or less: not moved", {470, 100, 500, 130}, 10, 400, {461.5, 99, 508.5, 131}},
    };
    for (const auto& c : cases) {
        FitSettings s = settings();
        s.canvas_width = c.canvas_w;
        s.canvas_height = c.canvas_h;
        const FitResult fit = layout_fit_content("Hello", c.source, 14, s, metrics);
        EXPECT_EQ(fit.box, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qvo
