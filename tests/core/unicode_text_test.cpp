// One meaning of "character", "white space", "letter" and "lower case" for every text rule:
// a disagreement between two rules shows up as a cache miss, a block that flickers or a
// text sent to the model that should have been skipped.

#include "core/unicode_text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "ocr/grouping.h"
#include "records/records.h"
#include "translation/text_utils.h"

namespace {

using std::string_view;

enum class Rule { matching_form, match_key, skipped, line_type };

std::string apply(Rule rule, string_view text) {
    switch (rule) {
        case Rule::matching_form: return qvo::normalize_for_matching(text);
        case Rule::match_key: return qvo::clean_hotkeys(text);
        case Rule::skipped: return qvo::should_skip_translation(text) ? "skip" : "translate";
        case Rule::line_type:
            // A mid-screen box that is not wide for its height: only the text decides.
            return qvo::classify_text_type(qvo::make_ocr_item(1, std::string(text), 0.9, {100, 100, 140, 130}), 1000);
    }
    return {};
}

TEST(UnicodeTextTest, RulesAgreeOnCodePoints) {
    struct Case {
        Rule rule;
        string_view text;
        string_view expected;
    };
    const Case cases[] = {
        // A leading U+FEFF is a character, neither dropped on decoding nor taken for space.
        {Rule::matching_form, "\uFEFF21°C", "\uFEFF21°c"},
        {Rule::skipped, "\uFEFF21°C", "translate"},
        {Rule::matching_form, "\uFEFF`code`", "\uFEFF`code"},
        {Rule::match_key, "\uFEFF`code`", "\uFEFF`code`"},
        // Full lower-casing: a capital sigma at the end of a word becomes the final form.
        {Rule::matching_form, "ΣΟΦΟΣ", "σοφο\u03C2"},
        {Rule::matching_form, "ΟΔΟΣ ΚΑΙ ΠΟΛΗ", "οδο\u03C2 και πολη"},
        {Rule::match_key, "ΟΔΟΣ", "οδο\u03C2"},
        // White space is the White_Space property: U+180E, U+200B and U+FEFF are not in it,
        // an em space is.
        {Rule::skipped, "press\u180Ee", "translate"},
        {Rule::skipped, "press\u2003e", "skip"},
        {Rule::matching_form, "\u200BMenu\u180E", "\u200Bmenu\u180E"},
        {Rule::matching_form, "Menu\u2003\u2003Start", "menu start"},
        // Lengths are code points: 19 characters here, 28 UTF-16 units.
        {Rule::skipped, "x 𝟏𝟐𝟑, y 𝟒𝟓𝟔, z 𝟕𝟖𝟗", "skip"},
        {Rule::skipped, "x 1, y 2, z 3, x 4, y 5, z 6", "translate"},
        // Letters outside the first plane are letters.
        {Rule::line_type, "𠀋𡈽", "TEXT"},
        {Rule::line_type, "𝟏𝟐", "UI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << static_cast<int>(c.rule) << ", text '" << c.text << "'");
        EXPECT_EQ(apply(c.rule, c.text), c.expected);
    }
}

}  // namespace

namespace {

TEST(UnicodeTextTest, WhiteSpaceWordsAndLengths) {
    struct Case {
        string_view text;
        string_view trimmed, folded;
        int words, chars;
    };
    const Case cases[] = {
        {"", "", "", 0, 0},
        {" \t\n ", "", "", 0, 4},
        {"  Hello   world ", "Hello   world", "Hello world", 2, 16},
        // Ideographic, no-break, em and line-separator spaces are white space.
        {"\u3000甲\u00A0乙\u2003丙\u2028", "甲\u00A0乙\u2003丙", "甲 乙 丙", 3, 7},
        // Format characters are not: they belong to the word they touch.
        {"\uFEFFa\u200Bb\u180Ec", "\uFEFFa\u200Bb\u180Ec", "\uFEFFa\u200Bb\u180Ec", 1, 6},
        // Characters outside the first plane count once.
        {" 𠀋𡈽 𝟏 ", "𠀋𡈽 𝟏", "𠀋𡈽 𝟏", 2, 6},
        // Ill-formed bytes read as one replacement character each and are never lost.
        {"a\xFF b", "a\xFF b", "a\uFFFD b", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
        EXPECT_EQ(qvo::trimmed(c.text), c.trimmed);
        EXPECT_EQ(qvo::fold_white_space(c.text), c.folded);
        EXPECT_EQ(qvo::word_count(c.text), c.words);
        EXPECT_EQ(qvo::char_count(c.text), c.chars);
    }
}

TEST(UnicodeTextTest, CaseAndClasses) {
    struct Case {
        string_view text;
        string_view lower;
        bool all_capitals;
    };
    const Case cases[] = {
        {"HELLO WORLD", "hello world", true},
        {"OK!", "ok!", true},
        {"Hello", "hello", false},
        {"123 !!", "123 !!", false},           // nothing cased
        {"ǅEMAL", "ǆemal", false},            // title case is not capitals
        {"𝐀𝐁", "𝐀𝐁", true},                 // upper-case letters beyond the first plane
        {"İSTANBUL", "i̇stanbul", true},       // full mapping, the same in every locale
        {"ΣΟΦΟΣ ΣΑ", "σοφο\u03C2 \u03C3α", true},       // final sigma only at a word's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
        EXPECT_EQ(qvo::to_lower(c.text), c.lower);
        EXPECT_EQ(qvo::is_all_capitals(c.text), c.all_capitals);
    }
    EXPECT_TRUE(qvo::is_letter(U'𠀋'));
    EXPECT_TRUE(qvo::is_digit(U'٣'));
    EXPECT_FALSE(qvo::is_digit(U'²'));
    EXPECT_TRUE(qvo::is_letter_or_number(U'²'));
}

TEST(UnicodeTextTest, QtTextKeepsEveryCharacter) {
    EXPECT_EQ(qvo::to_qstring(string_view("\uFEFFab")), QStringLiteral("\uFEFFab"));
    EXPECT_EQ(qvo::to_qstring(std::u32string_view(U"\uFEFFab")), QStringLiteral("\uFEFFab"));
    EXPECT_EQ(qvo::to_qstring(std::u32string_view(U"𠀋x")).size(), 3);  // a surrogate pair and one unit
    EXPECT_EQ(qvo::to_utf8(qvo::code_points("\uFEFF𠀋é")), "\uFEFF𠀋é");
}

TEST(UnicodeTextTest, PatternWhiteSpaceIsTheWhiteSpaceProperty) {
    const QRegularExpression blank = qvo::unicode_regex(QStringLiteral(R"(\A\w+\s+\d+\z)"));
    const QRegularExpression inner = qvo::unicode_regex(QStringLiteral(R"(\A[a\s]+\z)"));
    const QRegularExpression solid = qvo::unicode_regex(QStringLiteral(R"(\A\S+\z)"));
    const QRegularExpression escaped = qvo::unicode_regex(QStringLiteral(R"(\A\\s\z)"));
    EXPECT_TRUE(blank.match(qvo::to_qstring(string_view("abc\u3000٣٤"))).hasMatch());
    EXPECT_FALSE(blank.match(qvo::to_qstring(string_view("abc\u180E12"))).hasMatch());
    EXPECT_TRUE(inner.match(qvo::to_qstring(string_view("a\u2003a"))).hasMatch());
    EXPECT_FALSE(inner.match(qvo::to_qstring(string_view("a\u200Ba"))).hasMatch());
    EXPECT_TRUE(solid.match(qvo::to_qstring(string_view("a\uFEFFb"))).hasMatch());
    EXPECT_TRUE(escaped.match(QStringLiteral(R"(\s)")).hasMatch());
}

}  // namespace
