// The text rules decide cache keys, block identity and what is sent to the model, so a
// drift in any of them shows up as cache misses, flicker or wasted model calls rather
// than as a crash. These tables pin the behaviour down case by case.

#include "translation/text_utils.h"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/config.h"

namespace {

using std::string_view;

TEST(TextUtilsTest, NormalizeForMatching) {
    struct Case {
        string_view text;
        string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {"  ...Hello,   World!!  ", "hello, world"},
        {"—Quit—", "quit"},
        // Double curly quotes are stripped, single curly quotes and the ellipsis are not.
        {"“Start”", "start"},
        {"‘Start’", "‘start’"},
        {"Wait…", "wait…"},
        {"!!!", ""},
        {"Line one\nLine two", "line one line two"},
        {"Line one\r\n\t Line two", "line one line two"},
        // Punctuation inside the text is part of it; only the ends are stripped.
        {"Save & Quit", "save & quit"},
        {"--- [Menu] ---", "menu"},
        {"(Continue)", "continue"},
        // White space left at the end once the punctuation is gone belongs to the same run.
        {"Hello !", "hello"},
        {"  번역 중...  ", "번역 중"},
        // OCR of CJK screens produces ideographic and no-break spaces; they must fold like
        // ordinary spaces or the same line gets two cache keys.
        {"\u3000Hello\u3000World\u3000", "hello world"},
        {"A\u00A0\u00A0B", "a b"},
        {"\u00A0Menu\u00A0", "menu"},
        {"ÄÖ Über", "äö über"},
        {"ПРИВЕТ МИР", "привет мир"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
        EXPECT_EQ(qvo::normalize_for_matching(c.text), c.expected);
    }
}

TEST(TextUtilsTest, TextHashIsMd5OfTheGivenBytes) {
    struct Case {
        string_view text;
        string_view expected;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"hello", "5d41402abc4b2a76b9719d911017c592"},
        // The hash does not normalise: a differently cased text gets a different hash.
        {"Hello", "8b1a9953c4611296a827abf8c47804d7"},
        {"안녕", "ef1c511c9efb9259438f098aff940740"},
        {"번역 중", "e5bc696fac15c2f48a661e1935c986ed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
        EXPECT_EQ(qvo::get_text_hash(c.text), c.expected);
    }
}

TEST(TextUtilsTest, CleanHotkeys) {
    struct Case {
        string_view text;
        string_view expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Press any key: E", "press any key"},
        // No guide word: only the case changes.
        {"Level: 5", "level: 5"},
        // The guide words are plain substrings, so "key" inside "monkey" counts.
        {"Monkey: 3", "monkey"},
        {"Buttons: A1", "buttons"},
        // The label must be one run of ASCII letters or digits up to the end.
        {"Select: item 2", "select: item 2"},
        {"Click: ok!", "click: ok!"},
        {"Shortcut: 가", "shortcut: 가"},
        {"KEY:", "key:"},
        {"  Hotkey :  F1  ", "hotkey"},
        // Only one trailing label goes.
        {"Press key: E: F", "press key: e"},
        // Without a colon there is no label to remove.
        {"Press E", "press e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
        EXPECT_EQ(qvo::clean_hotkeys(c.text), c.expected);
    }
}

TEST(TextUtilsTest, StatusTextGetters) {
    struct Case {
        string_view ui_lang;
        string_view loading;
        string_view retranslating;
        string_view failed;
    };
    // The dots are three full stops, never the ellipsis character.
    const Case cases[] = {
        {"ko", "번역 중...", "재번역 중...", "번역 실패"},
        {"en", "Translating...", "Retranslating...", "Failed"},
        {"ja", "翻訳中...", "再翻訳中...", "翻訳失敗"},
        {"zh", "翻译中...", "重新翻译中...", "翻译失败"},
        {"zh-tw", "翻譯中...", "重新翻譯中...", "翻譯失敗"},
        {"th", "กำลังแปล...", "กำลังแปลใหม่...", "การแปลล้มเหลว"},
        // Codes are case-insensitive.
        {"EN", "Translating...", "Retranslating...", "Failed"},
        {"ZH-TW", "翻譯中...", "重新翻譯中...", "翻譯失敗"},
        // Unknown or missing codes fall back to Korean.
        {"fr", "번역 중...", "재번역 중...", "번역 실패"},
        {"zh_tw", "번역 중...", "재번역 중...", "번역 실패"},
        {"", "번역 중...", "재번역 중...", "번역 실패"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ui_lang: '" << c.ui_lang << "'");
        const std::string loading = qvo::get_loading_text(c.ui_lang);
        const std::string retranslating = qvo::get_retranslating_text(c.ui_lang);
        const std::string failed = qvo::get_failed_text(c.ui_lang);
        EXPECT_EQ(loading, c.loading);
        EXPECT_EQ(retranslating, c.retranslating);
        EXPECT_EQ(failed, c.failed);
        // Whatever the overlay shows while waiting or after a failure must be recognised,
        // or it would be cached as a translation.
        EXPECT_TRUE(qvo::is_overlay_status_text(loading));
        EXPECT_TRUE(qvo::is_overlay_status_text(retranslating));
        EXPECT_TRUE(qvo::is_overlay_status_text(failed));
    }

    EXPECT_EQ(qvo::get_loading_text("ko"), qvo::LOADING_TEXT);
    EXPECT_EQ(qvo::get_retranslating_text("ko"), qvo::RETRANSLATING_TEXT);
    EXPECT_EQ(qvo::get_failed_text("ko"), qvo::FAILED_TEXT);
}

TEST(TextUtilsTest, IsOverlayStatusText) {
    struct Case {
        string_view text;
        bool expected;
    };
    const Case cases[] = {
        {"Translating...", true},
        {"  Translating...  ", true},
        {"\t번역 실패\n", true},
        {"\u3000翻訳中...\u00A0", true},
        // The single-dot Korean form counts as a status text as well.
        {"번역 중.", true},
        {"กำลังแปลใหม่...", true},
        {"", false},
        {"   ", false},
        {"Translating..", false},
        {"translating...", false},
        {"Translating…", false},
        {"FAILED", false},
        {"Translating... done", false},
        {"번역 중", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
        EXPECT_EQ(qvo::is_overlay_status_text(c.text), c.expected);
    }
}

TEST(TextUtilsTest, IsSkipTranslation) {
    struct Case {
        string_view text;
        bool expected;
    };
    const Case cases[] = {
        {"<SKIP>", true},
        {"  <SKIP>\n", true},
        {"", false},
        {"<skip>", false},
        {"SKIP", false},
        {"<SKIP> this", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "'");
        EXPECT_EQ(qvo::is_skip_translation(c.text), c.expected);
    }
    EXPECT_TRUE(qvo::is_skip_translation(qvo::SKIP_SENTINEL));
}

TEST(TextUtilsTest, IsValidTranslation) {
    struct Case {
        string_view candidate;
        string_view source;
        bool expected;
    };
    const Case cases[] = {
        {"", "", false},
        {"", "Hello", false},
        {"Failed", "Start", false},
        {" 번역 중... ", "Start", false},
        {"재번역 중...", "", false},
        // Emptiness is tested before trimming; callers trim model output themselves.
        {"   ", "Start", true},
        // A translation equal to its source is legitimate (names, numbers, loan words).
        {"Hello", "Hello", true},
        {"시작", "Start", true},
        {"Failed", "Failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "candidate: '" << c.candidate << "' source: '"
                                        << c.source << "'");
        EXPECT_EQ(qvo::is_valid_translation(c.candidate, c.source), c.expected);
    }
    EXPECT_TRUE(qvo::is_valid_translation("시작"));
    EXPECT_FALSE(qvo::is_valid_translation("Translating..."));
}

TEST(TextUtilsTest, ShouldSkipTranslation) {
    const qvo::Config translate_single_letters(
        qvo::Json{{"skip_single_letter_hotkeys", false}});
    const qvo::Config skip_single_letters(qvo::Json{{"skip_single_letter_hotkeys", true}});
    const qvo::Config without_key(qvo::Json{{"ui_language", "en"}});

    struct Case {
        string_view text;
        const qvo::Config* config;
        bool skip;
        const char* why;
    };
    const Case cases[] = {
        {"", nullptr, true, "empty"},
        {"  \t ", nullptr, true, "white space only"},

        // Nothing that is a letter in any script.
        {"12345", nullptr, true, "no letter"},
        {"100%", nullptr, true, "no letter"},
        {"(12, 34)", nullptr, true, "no letter"},
        {"-5.5", nullptr, true, "no letter"},
        {"!!!", nullptr, true, "no letter"},
        {"１２３", nullptr, true, "full-width digits only"},
        {"100, 200, 300, 400, 500, 600", nullptr, true, "no letter, too long for coordinates"},

        // The source language may be Japanese, Chinese, Thai or Russian: text in those
        // scripts is exactly what the user wants translated, so having no Latin or Hangul
        // letter must not be mistaken for having no letter at all.
        {"こんにちは", nullptr, false, "Japanese"},
        {"你好世界", nullptr, false, "Chinese"},
        {"สวัสดีครับ", nullptr, false, "Thai"},
        {"Привет мир", nullptr, false, "Russian"},
        {"안녕하세요", nullptr, false, "Korean"},

        {"60 FPS", nullptr, true, "number with unit"},
        {"3rd", nullptr, true, "number with unit"},
        {"25°C", nullptr, true, "number with unit"},
        {"６０ FPS", nullptr, true, "full-width digits with unit"},
        {"12 apples", nullptr, false, "more than three unit letters"},

        {"x 100", nullptr, true, "letter and number"},
        {"F12", nullptr, true, "letter and number"},

        {"X: 10 Y: 20", nullptr, true, "coordinates"},
        {"(X: 10, Y: 20)", nullptr, true, "bracketed coordinates"},
        // 25 characters once the brackets are gone: still a coordinate list.
        {"(x: 100, y: 200, z: 300.55)", nullptr, true, "coordinates at the length limit"},
        // Length counts characters, not UTF-8 bytes.
        {"x: １００, y: ２００, z: ３００.５５", nullptr, true, "full-width coordinates"},
        {"x: 100, y: 200, z: 3000.55", nullptr, false, "26 characters"},
        {"x 1, y 2, z 3, x 4, y 5, z 6", nullptr, false, "28 characters"},

        {"v1.2.3", nullptr, true, "version"},
        {"1.0 build 123", nullptr, true, "version"},
        {"Version 2", nullptr, true, "version"},
        {"ver. 1.2", nullptr, true, "version"},
        {"Victory", nullptr, true, "version-word prefix"},
        {"village", nullptr, true, "version-word prefix"},
        {"Build Menu", nullptr, true, "version word and one word"},
        {"Version History", nullptr, true, "version word and one word"},
        {"V Rising", nullptr, true, "version word and one word"},
        {"release notes", nullptr, true, "version word and one word"},
        {"Victory Road", nullptr, false, "two words, first not a version word"},
        {"Build", nullptr, false, "version word alone"},

        {"DX12", nullptr, true, "overlay word"},
        {"Steam Overlay", nullptr, true, "overlay word"},
        {"Saving...", nullptr, true, "overlay word"},
        {"Saving", nullptr, false, "not an overlay word without the dots"},

        {"Press E", nullptr, true, "press and one key"},
        {"Press any key", nullptr, false, "press and a phrase"},

        {"Ctrl+Shift+S", nullptr, true, "hotkey"},
        {"Ctrl + Alt + Del", nullptr, true, "hotkey"},
        {"Left Shift", nullptr, true, "hotkey"},
        {"Alt +", nullptr, true, "hotkey chain without key"},
        {"Home", nullptr, true, "special key"},
        {"Return", nullptr, true, "special key"},
        {"Page Up", nullptr, true, "special key"},
        {"pageup", nullptr, true, "special key"},
        {"Num 3", nullptr, true, "special key"},
        {"Left Click", nullptr, false, "two special keys without a plus"},

        {"E", nullptr, true, "single letter, no configuration"},
        {"가", nullptr, true, "single letter, no configuration"},
        {"[E)", nullptr, true, "bracketed single letter"},
        {"E", &skip_single_letters, true, "single letter, option on"},
        {"E", &without_key, true, "single letter, option missing"},
        {"E", &translate_single_letters, false, "single letter, option off"},
        {"가", &translate_single_letters, false, "single letter, option off"},
        {"x", &translate_single_letters, true, "short word"},
        {"[E)", &translate_single_letters, true, "bracketed key label"},
        {"12345", &translate_single_letters, true, "option does not affect other rules"},

        {"[Continue]", nullptr, true, "bracketed label"},
        {"(Space)", nullptr, true, "bracketed label"},
        {"(LB + RB)", nullptr, true, "bracketed label"},
        {"[Continue now!]", nullptr, false, "bracket with punctuation"},

        {"OK", nullptr, true, "short word"},
        {"HP", nullptr, true, "short word"},
        {"HP 100", nullptr, false, "short word with a number"},
        {"Continue", nullptr, false, "ordinary word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text: '" << c.text << "' (" << c.why << ")");
        EXPECT_EQ(qvo::should_skip_translation(c.text, c.config), c.skip);
    }
    // The configuration argument is optional.
    EXPECT_TRUE(qvo::should_skip_translation("E"));
    EXPECT_FALSE(qvo::should_skip_translation("Continue"));
}

}  // namespace

// The rule names are what a report of a skipped block shows; each names the test that fired.
TEST(SkipRule, NamesTheRuleThatSkips) {
    const struct {
        const char* text;
        std::optional<std::string_view> rule;
    } cases[] = {
        {"   ", "empty"},         {"12345", "no_letter"},   {"v1.2.3", "version"},     {"FPS", "status_word"},
        {"E", "single_letter"},   {"[Continue]", "bracket_label"}, {"OK", "short_word"}, {"Continue", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qvo::skip_rule(c.text), c.rule);
        EXPECT_EQ(qvo::should_skip_translation(c.text), c.rule.has_value());
    }
}
