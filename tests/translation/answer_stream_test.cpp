// Reading translations off an answer that is still being written: at every point where the
// model may be, what is shown must be the beginning of what the finished answer says.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "translation/answer_stream.h"

namespace qvo {
namespace {

const std::vector<std::string> kKeys{"translated", "translated_text", "ko"};

std::map<int, std::string> texts_of(const std::vector<StreamedText>& streamed) {
    std::map<int, std::string> out;
    for (const StreamedText& s : streamed) out[s.block_id] = s.text;
    return out;
}

struct WholeAnswer {
    const char* name;
    std::string answer;
    std::map<int, std::string> expected;
};

// Escapes, characters of several bytes, a character outside the basic plane written as a
// surrogate pair, prose and a code fence around the array, an id given as text, keys in
// another order, and an element without an id.
const std::vector<WholeAnswer> kAnswers{
    {"compact", R"([{"block_id": 1, "translated": "문을 열어라"}, {"block_id": 2, "translated": "경비병과 이야기하라"}])",
     {{1, "문을 열어라"}, {2, "경비병과 이야기하라"}}},
    {"escapes", R"([{"block_id":7,"translated":"그가 말했다: \"가자\"\n\\경로\\ \u00e9 \ud83d\ude00 끝"}])",
     {{7, "그가 말했다: \"가자\"\n\\경로\\ é 😀 끝"}}},
    {"fenced_prose", "Here you go:\n```json\n[\n  {\"block_id\": 3, \"ko\": \"저장\"},\n  {\"id\": \"4\", \"translated_text\": \"불러오기\"}\n]\n```",
     {{3, "저장"}, {4, "불러오기"}}},
    {"text_first", R"([{"translated": "새 게임", "block_id": 5}, {"note": "x", "translated": "없음"}])", {{5, "새 게임"}}},
};

class AnswerStreamTest : public ::testing::TestWithParam<WholeAnswer> {};

TEST_P(AnswerStreamTest, EveryCutShowsOnlyBeginningsOfTheFinalTexts) {
    const WholeAnswer& c = GetParam();
    std::map<int, std::size_t> shown;  // longest text shown so far, per block
    for (std::size_t cut = 0; cut <= c.answer.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + ": " + c.answer.substr(0, cut));
        const std::vector<StreamedText> streamed = streamed_translations(c.answer.substr(0, cut), kKeys);
        int previous_id = -1;
        for (const StreamedText& s : streamed) {
            ASSERT_TRUE(c.expected.contains(s.block_id)) << s.block_id;
            const std::string& final_text = c.expected.at(s.block_id);
            EXPECT_EQ(final_text.compare(0, s.text.size(), s.text), 0) << "shown: " << s.text;
            EXPECT_GE(s.text.size(), shown[s.block_id]) << "a text never shrinks as the answer grows";
            shown[s.block_id] = s.text.size();
            EXPECT_NE(s.block_id, previous_id);
            previous_id = s.block_id;
        }
    }
    const std::vector<StreamedText> whole = streamed_translations(c.answer, kKeys);
    EXPECT_EQ(texts_of(whole), c.expected);
    for (const StreamedText& s : whole) EXPECT_TRUE(s.complete) << s.block_id;
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerStreamTest, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerStream, TheTextBeingWrittenShowsAsSoonAsItsIdIsKnown) {
    const std::string head = R"([{"block_id": 1, "translated": "하나"}, {"block_id": 2, "translated": "둘의 시)";
    EXPECT_EQ(streamed_translations(head, kKeys),
              (std::vector<StreamedText>{{1, "하나", true}, {2, "둘의 시", false}}));
    // No text yet for the second one, then the whole text of a cut-off element.
    EXPECT_EQ(streamed_translations(R"([{"block_id": 1, "translated": )", kKeys), std::vector<StreamedText>{});
    EXPECT_EQ(streamed_translations(R"([{"block_id": 1, "translated": "끝"}, )", kKeys),
              (std::vector<StreamedText>{{1, "끝", true}}));
    EXPECT_EQ(streamed_translations(R"([{"block_id": 1, "translated": "끝")", kKeys),
              (std::vector<StreamedText>{{1, "끝", false}}));
    EXPECT_TRUE(streamed_translations("I cannot translate this.", kKeys).empty());
}

}  // namespace
}  // namespace qvo
