/*
 * Turns a solver's satisfaction ratio, or an error text, into the dialog the grouping editor
 * shows, with a Korean title and message that carry the percentage and the solver's message.
 */
#include "editor/model/search_outcome.h"

#include <cmath>

namespace qvo {

SearchOutcome decide_search_outcome(const SolverResult& result) {
    const double ratio = result.satisfaction_ratio;
    if (ratio == 1.0) return {};
    // Truncation, not rounding: a ratio of 0.956 shows 95, so a near miss never reads as 100.
    const std::string percent = std::to_string(static_cast<long long>(std::trunc(ratio * 100.0)));
    if (ratio >= 0.9) {
        return {SearchOutcome::Action::ask, "자동 최적화 근사해 적용",
                "완전히 만족하는 해는 없지만, 가장 가까운 결과(만족도 " + percent + "%)를 적용하시겠습니까?\n\n미해결 조건: " +
                    result.message};
    }
    return {SearchOutcome::Action::warn, "최적화 실패",
            "제약 조건 간의 모순으로 인해 최적화를 수행할 수 없습니다.\n만족도: " + percent + "%\n\n" + result.message};
}

SearchOutcome search_failure_outcome(const std::string& error) {
    return {SearchOutcome::Action::warn, "최적화 실패", "자동 최적화 중 오류가 발생했습니다.\n\n" + error};
}

}  // namespace qvo
