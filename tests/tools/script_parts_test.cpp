// Which parts of a script answer the program forces and which the model writes: only an answer
// in the exact batch shape is split, at each translation's closing quote.

#include "script_parts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvo::tools::ScriptPart;

std::vector<std::pair<std::string, bool>> split(const std::string& script) {
    std::vector<std::pair<std::string, bool>> out;
    for (const ScriptPart& p : qvo::tools::script_parts(script)) out.emplace_back(p.text, p.forced);
    return out;
}

TEST(ScriptPartsTest, SplitsABatchAnswerInTheProgramsShape) {
    EXPECT_EQ(split(R"([{"block_id":1,"translated":"가 \"나\""},{"block_id":4,"translated":"다"}])"),
              (std::vector<std::pair<std::string, bool>>{{R"([{"block_id":1,"translated":")", true},
                                                         {R"(가 \"나\"")", false},
                                                         {R"(},{"block_id":4,"translated":")", true},
                                                         {R"(다")", false},
                                                         {"}]", true}}));
    for (const std::string other : {R"([{"block_id": 1, "translated": "가"}])", R"([{"translated":"가","block_id":1}])",
                                    "plain text", R"([{"block_id":1,"translated":"가"}] and more)"})
        EXPECT_EQ(split(other), (std::vector<std::pair<std::string, bool>>{{other, false}})) << other;
}

}  // namespace
