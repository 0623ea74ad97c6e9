// Spelling a script for a script model: the tokens must spell the text exactly, a run of a
// token and the `context` before it must always lead to the same token, line breaks alone
// (how prompts end) never take part, and an impossible spelling is refused.

#include "script_tokens.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvo::tools::GgufVocab;

GgufVocab vocab(const std::vector<std::string>& pieces) {
    GgufVocab v;
    v.model = "llama";
    v.eos = v.eot = v.add("<eos>", LLAMA_TOKEN_TYPE_CONTROL);
    v.add("\n", LLAMA_TOKEN_TYPE_USER_DEFINED);
    for (const std::string& p : pieces) v.add(p, LLAMA_TOKEN_TYPE_NORMAL);
    return v;
}

// Every run of context + 1 tokens (from the answer's start on) has one follower.
bool consistent(const std::vector<int>& tokens, int context) {
    std::map<std::vector<int>, int> follows;
    std::vector<int> run(static_cast<std::size_t>(context) + 1, -2);
    run.back() = -1;
    for (std::size_t i = 0; i <= tokens.size(); ++i) {
        const int next = i < tokens.size() ? tokens[i] : -3;
        if (!follows.emplace(run, next).second && follows[run] != next) return false;
        run.erase(run.begin());
        run.push_back(next);
    }
    return true;
}

std::string text_of(const GgufVocab& v, const std::vector<int>& tokens) {
    std::string out;
    for (const int t : tokens) out += v.tokens[static_cast<std::size_t>(t)];
    return out;
}

TEST(SpellScriptTest, SpellsTheTextSoThatEveryRunHasOneFollower) {
    struct Case {
        std::string script;
        int context;
    };
    const GgufVocab v = vocab({"x", "a", "b", "c", "d", "ab", "x\n", "y"});
    for (const Case& c : std::vector<Case>{
             {"xabcxabd", 1},  // (x, ab) would lead to c and to d: the second "ab" is spelled a, b
             {"xaxaxb", 3},    // single letters only: the run before b reaches back far enough
             {"ax\ny", 2},      // "\n" alone is how a prompt ends; "x\n" carries the line break
         }) {
        SCOPED_TRACE(c.script);
        const std::vector<int> tokens = qvo::tools::spell_script(c.script, v, c.context, 100);
        EXPECT_EQ(text_of(v, tokens), c.script);
        EXPECT_TRUE(consistent(tokens, c.context));
    }
}

TEST(SpellScriptTest, RefusesWhatCannotBeSpelled) {
    const GgufVocab v = vocab({"x", "a", "b"});
    EXPECT_THROW(qvo::tools::spell_script("xaxaxb", v, 1, 100), std::runtime_error);  // (a, x) leads to a and to b
    EXPECT_THROW(qvo::tools::spell_script("a\n\nb", v, 2, 100), std::runtime_error);   // a line break alone
    EXPECT_THROW(qvo::tools::spell_script("xaz", v, 2, 100), std::runtime_error);      // no token for z
    EXPECT_THROW(qvo::tools::spell_script("xab", v, 2, 2), std::runtime_error);        // three different tokens
}

}  // namespace
