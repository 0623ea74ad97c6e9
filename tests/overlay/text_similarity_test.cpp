#include <gtest/gtest.h>

#include <string>

#include "overlay/model/box_geometry.h"
#include "overlay/model/text_similarity.h"

namespace qvo {
namespace {

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct RatioCase {
    std::string a, b;
    double expected;
};

// Expected values are those of the classic sequence matcher, including its asymmetry and
// its popular-character rule for second texts of 200 characters or more.
TEST(GestaltRatio, MatchesClassicSequenceMatcher) {
    const std::vector<RatioCase> cases = {
        {"", "", 1.0},
        {"abc", "", 0.0},
        {"aba", "acb", 2.0 / 3.0},
        {"abcd", "bcde", 0.75},
        {"tide", "diet", 0.25},
        {"diet", "tide", 0.5},
        {"continue", "contimue", 0.875},
        {"press start to continue", "press start to contimue", 44.0 / 46.0},
        {"가나다", "가나라", 2.0 / 3.0},  // code points, not bytes
        // 212 characters: "a", "b" and " " are popular, so only "q"/"x" anchor a match.
        {"x" + repeat("ab ", 70) + "q", repeat("ab ", 70) + "qx", 0.0047169811320754715},
        {repeat("hello world ", 20), repeat("hello world ", 17) + "goodbye", 0.9046563192904656},
        // A match through popular characters only is never found...
        {repeat("bcd", 5) + repeat("a", 10), repeat("a", 150) + repeat("bcd", 20), 0.0},
        // ...but the rule looks at the second text only.
        {repeat("a", 150) + repeat("bcd", 20), repeat("bcd", 5) + repeat("a", 10), 0.1276595744680851},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(gestalt_ratio(c.a, c.b), c.expected, 1e-12) << c.a.substr(0, 30) << " | " << c.b.substr(0, 30);
    }
}

TEST(IsTextSimilar, Rules) {
    struct Case {
        std::string a, b;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"Continue", "continue!", true},                       // equal after normalising
        {"Press start", "press start to begin", true},         // containment, any length
        {"", "anything", false},
        {"...", "...", false},                                 // normalises to nothing
        {"hello world", "hallo world", false},                 // two words only
        {"a b c d", "a b c e", false},                         // eight characters or fewer
        {"the quick brown fox", "the quick brown fax", true},  // ratio above 0.7
        {"the quick brown fox", "totally other words here", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_text_similar(c.a, c.b), c.expected) << c.a << " | " << c.b;
}

TEST(GetIou, Boxes) {
    struct Case {
        BoxF a, b;
        double expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1.0},
        {{0, 0, 2, 1}, {1, 0, 3, 1}, 1.0 / 3.0},
        {{100, 100, 300, 130}, {100, 100, 200, 130}, 0.5},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0.0},  // touching edges
        {{0, 0, 10, 10}, {20, 20, 30, 30}, 0.0},
        {{5, 5, 5, 5}, {0, 0, 10, 10}, 0.0},  // no area
        {{0.5, 0.5, 2.5, 1.5}, {0.5, 0.5, 2.5, 1.5}, 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(get_iou(c.a, c.b), c.expected);
}

TEST(CenterDistance, Euclidean) {
    EXPECT_DOUBLE_EQ(center_distance({0, 0, 10, 10}, {30, 40, 40, 50}), 50.0);
}

}  // namespace
}  // namespace qvo
