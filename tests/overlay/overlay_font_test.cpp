/*
 * Tests that font family resolution keeps an installed family and otherwise falls back to the CJK
 * family of the language, that the family chosen from a configuration has glyphs for the target
 * language's text, and that Qt-based metrics scale with text and size and keep wrapped lines
 * within their width. Every case runs in a fixture that calls test::ensure_gui_app first, so a GUI
 * application exists before any QFont or QRawFont is made.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>
#include <QString>

#include <string>
#include <vector>

#include "core/config.h"
#include "gui_app.h"
#include "overlay/fonts/overlay_font.h"
#include "overlay/fonts/qt_font_metrics.h"
#include "overlay/model/text_layout.h"

namespace qvo {
namespace {

// Fixture for every case below, so none of them builds a Qt font before test::ensure_gui_app has
// run.
class OverlayFont : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
};

// Each row pairs a preferred family and a language with the expected result. An installed family
// is returned unchanged. An uninstalled one is replaced by the CJK family of the language: zh-tw
// gets the TC variant rather than SC, and "en" and an empty family both end at the KR variant in
// these rows.
TEST_F(OverlayFont, MissingFamiliesFallBackToTheCjkFamilyOfTheLanguage) {
    struct Case {
        const char* preferred;
        const char* lang;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"DejaVu Sans", "ja", "DejaVu Sans"},  // installed: kept
        {"Malgun Gothic", "ko", "Noto Sans CJK KR"},
        {"Meiryo", "ja", "Noto Sans CJK JP"},
        {"Microsoft YaHei", "zh", "Noto Sans CJK SC"},
        {"Microsoft YaHei", "zh-tw", "Noto Sans CJK TC"},
        {"Malgun Gothic", "en", "Noto Sans CJK KR"},
        {"", "ko", "Noto Sans CJK KR"},
    };
    // The preferred name is streamed into the failure message so the failing row can be told
    // apart.
    for (const auto& c : cases) EXPECT_EQ(resolve_installed_family(c.preferred, c.lang), c.expected) << c.preferred;
}

TEST_F(OverlayFont, ConfigurationPicksThePreferredFamilyFirst) {
    // With ui_lang ja the configured family is not what gets resolved: the language's own
    // preferred family is looked up first, and it falls back to the JP CJK family.
    Config japanese{Json{{"font_family", "DejaVu Sans"}, {"ui_lang", "ja"}}};
    EXPECT_EQ(resolve_overlay_font_family(japanese), "Noto Sans CJK JP");  // "Meiryo" is preferred, not installed
    // With both languages English, the configured family is installed and returned as is.
    Config english{Json{{"font_family", "DejaVu Sans"}, {"ui_lang", "en"}, {"target_lang", "en"}}};
    EXPECT_EQ(resolve_overlay_font_family(english), "DejaVu Sans");
}

// For each configuration, the resolved family must draw every non-space character of a sample in
// the target language from its own glyph tables. A family picked by UI language alone, such as the
// Korean one for a Thai target, would fail here.
TEST_F(OverlayFont, TranslationsAreDrawnWithAFamilyThatHasTheirGlyphs) {
    struct Case {
        const char* font_family;
        const char* ui_lang;
        const char* target_lang;
        const char* sample;
    };
    const std::vector<Case> cases = {
        {"Malgun Gothic", "ko", "th", "ยินดีต้อนรับสู่ปราสาท"},
        {"Malgun Gothic", "th", "th", "เปิดประตู"},
        {"DejaVu Sans", "en", "th", "กำลังแปล"},
        {"Malgun Gothic", "th", "ru", "Откройте ворота"},
        {"DejaVu Sans", "en", "ru", "Ёлка и щука"},
        {"Malgun Gothic", "ja", "ko", "문을 열어라"},
        {"DejaVu Sans", "en", "ja", "門を開けよ"},
        {"Malgun Gothic", "ko", "zh-tw", "打開城門"},
        {"Malgun Gothic", "ko", "vi", "Mở cổng thành"},
    };
    for (const auto& c : cases) {
        Config config{Json{{"font_family", c.font_family}, {"ui_lang", c.ui_lang}, {"target_lang", c.target_lang}}};
        const std::string family = resolve_overlay_font_family(config);
        // The family's own glyphs, without Qt's per-character fallback to other fonts.
        const QRawFont raw = QRawFont::fromFont(QFont(QString::fromStdString(family)));
        ASSERT_TRUE(raw.isValid()) << family;
        // Checks that Qt did not substitute another family for the name, which would make the
        // glyph check test a different font.
        EXPECT_EQ(raw.familyName().toStdString(), family);
        for (const char32_t ch : QString::fromUtf8(c.sample).toUcs4()) {
            // Spaces are not checked, so only the script's own characters decide the result.
            if (ch == U' ') continue;
            EXPECT_TRUE(raw.supportsCharacter(ch))
                << family << " lacks U+" << std::hex << static_cast<unsigned>(ch) << " for " << c.target_lang;
        }
    }
}

// Widths must grow with text length and with font size, empty text must measure exactly 0, and
// line spacing must grow with size and be above zero. The last check compares an instance that has
// already measured this font with a new one.
TEST_F(OverlayFont, QtMetricsGrowWithTextAndSize) {
    const QtFontMetrics metrics;
    const FontSpec small{"Noto Sans CJK JP", 10};
    const FontSpec large{"Noto Sans CJK JP", 20};
    EXPECT_GT(metrics.text_width(small, "こんにちは"), metrics.text_width(small, "こん"));
    EXPECT_GT(metrics.text_width(large, "こんにちは"), metrics.text_width(small, "こんにちは"));
    EXPECT_EQ(metrics.text_width(small, ""), 0.0);
    EXPECT_GT(metrics.linespace(large), metrics.linespace(small));
    EXPECT_GT(metrics.linespace(small), 0.0);
    // Cached fonts measure like fresh ones.
    EXPECT_EQ(metrics.text_width(small, "Hello"), QtFontMetrics().text_width(small, "Hello"));
}

// Wraps mixed Japanese and English at 120 pixels with real Qt metrics. It needs more than two
// lines, each must measure at most 120, and joining the lines must give back the text exactly, so
// wrapping neither drops nor adds characters, spaces included.
TEST_F(OverlayFont, WrappedLinesMeasuredByQtStayWithinTheWidth) {
    const QtFontMetrics metrics;
    const FontSpec font{resolve_installed_family("Meiryo", "ja"), 14};
    const std::string text = "これは長い翻訳文です。Mixed with English words that wrap inside them.";
    const auto lines = wrap_text(text, font, 120, metrics);
    EXPECT_GT(lines.size(), 2u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(metrics.text_width(font, line), 120.0) << line;
        joined += line;
    }
    EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace qvo
