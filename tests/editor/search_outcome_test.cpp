/*
 * Tests how `decide_search_outcome` turns a satisfaction ratio into an action and a message. The
 * result is one of three actions: apply, ask or warn. For ask and warn, the ratio is printed as a
 * whole percentage inside a fixed Korean text.
 */
#include <string>

#include <gtest/gtest.h>

#include "editor/model/search_outcome.h"

namespace qvo {
namespace {

// The cases fix the boundaries. Exactly 1.0 applies with an empty title and text, 0.9 up to below
// 1.0 asks, and anything below 0.9 warns. 0.8999 prints 89, not 90, so the percentage is not
// rounded up. Negative ratios print as negative percentages.
TEST(SearchOutcomeTest, RatioDecidesBetweenApplyingAskingAndWarning) {
    using Action = SearchOutcome::Action;
    struct Case {
        double ratio;
        Action action;
        const char* shown;  // how the percentage appears in the text
    };
    const Case cases[] = {
        {1.0, Action::apply, ""},
        {0.95, Action::ask, "(만족도 95%)"},
        {0.9, Action::ask, "(만족도 90%)"},
        {0.8999, Action::warn, "만족도: 89%\n"},
        {0.5, Action::warn, "만족도: 50%\n"},
        {0.0, Action::warn, "만족도: 0%\n"},
        {-0.5, Action::warn, "만족도: -50%\n"},
        {-2.0, Action::warn, "만족도: -200%\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        // Only the ratio changes between cases; the first and third fields of the input stay
        // fixed.
        const SearchOutcome outcome = decide_search_outcome({Json::object(), c.ratio, "why"});
        EXPECT_EQ(outcome.action, c.action);
        if (c.action == Action::apply) {
            EXPECT_EQ(outcome.title, "");
            EXPECT_EQ(outcome.text, "");
        } else {
            // The two message kinds print the percentage differently. Ask texts put it in
            // parentheses, and warn texts put it on a labelled line ending in a newline, so each
            // expected fragment also checks which text was built.
            EXPECT_NE(outcome.text.find(c.shown), std::string::npos) << outcome.text;
        }
    }
}

// The ask text repeats the reason after a blank line behind a fixed prefix. The warn text puts the
// reason after the percentage line and a blank line, with no prefix.
TEST(SearchOutcomeTest, TextsAreTheFixedKoreanOnes) {
    const SearchOutcome ask = decide_search_outcome({Json::object(), 0.95, "제약조건 1개를 만족하는 해를 찾을 수 없습니다."});
    EXPECT_EQ(ask.title, "자동 최적화 근사해 적용");
    EXPECT_EQ(ask.text,
              "완전히 만족하는 해는 없지만, 가장 가까운 결과(만족도 95%)를 적용하시겠습니까?\n\n"
              "미해결 조건: 제약조건 1개를 만족하는 해를 찾을 수 없습니다.");

    const SearchOutcome warn = decide_search_outcome({Json::object(), -2.0, "제약조건 3개를 만족하는 해를 찾을 수 없습니다."});
    EXPECT_EQ(warn.title, "최적화 실패");
    EXPECT_EQ(warn.text,
              "제약 조건 간의 모순으로 인해 최적화를 수행할 수 없습니다.\n만족도: -200%\n\n"
              "제약조건 3개를 만족하는 해를 찾을 수 없습니다.");
}

}  // namespace
}  // namespace qvo
