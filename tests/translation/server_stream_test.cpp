// Reading a model server's answer as it arrives: events split anywhere, the text growing
// only by what the server wrote, malformed events passed over, errors and runaway answers
// stopped, and servers that answer in one piece read all the same.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "translation/answer_stream.h"
#include "translation/server_fault.h"
#include "translation/server_stream.h"

namespace qvo {
namespace {

// content_json is inserted raw, so it must already be a JSON value, such as "\"ab\"" or null. The
// event ends with the blank line that closes an SSE event.
std::string chat_event(const std::string& content_json, const std::string& finish = "null") {
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":" + content_json +
           "},\"finish_reason\":" + finish + "}]}\n\n";
}

// Every way of cutting `stream` in two gives the same events as reading it whole.
std::vector<std::string> events_split_at(const std::string& stream, std::size_t cut) {
    // The reader keeps the bytes of an incomplete event between feeds, so an event split across
    // two calls comes out whole.
    SseReader reader;
    std::vector<std::string> events = reader.feed(stream.substr(0, cut));
    for (std::string& e : reader.feed(stream.substr(cut))) events.push_back(std::move(e));
    return events;
}

// The cases cover LF, CRLF and bare CR line ends, "data:" with no space, several data lines joined
// by "\n", comment and non-data fields ignored, stray blank lines, and a final event never emitted
// without its blank line.
TEST(SseReader, EventsAreTheSameWhereverTheBytesAreCut) {
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> events;
    } cases[] = {
        {"lf", "data: a\n\ndata: b\n\n", {"a", "b"}},
        {"crlf", "data: a\r\n\r\ndata: b\r\n\r\n", {"a", "b"}},
        {"cr", "data: a\r\rdata: b\r\r", {"a", "b"}},
        {"no space, multi-line", "data:x\ndata: y\n\n", {"x\ny"}},
        {"comments and other fields", ": keep-alive\nevent: chunk\nid: 3\ndata: z\nretry: 10\n\n", {"z"}},
        {"blank lines without data", "\n\n\ndata: q\n\n\n", {"q"}},
        {"unfinished event held", "data: a\n\ndata: b\n", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // cut runs from 0 through size, so an empty first or second feed is tested as well.
        for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) EXPECT_EQ(events_split_at(c.stream, cut), c.events) << cut;
    }
}

// body is fed byte by byte. text is the expected result after finish, ended says whether the
// answer ended properly, and malformed counts the events that were skipped.
struct AnswerCase {
    const char* name;
    ServerApi api;
    std::string body;
    std::string text;
    bool ended;
    std::size_t malformed;
};

// Lets gtest print the case name instead of dumping the whole AnswerCase.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ServerAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ServerAnswerTest, ByteByByteTheTextOnlyGrowsToTheWholeAnswer) {
    const AnswerCase& c = GetParam();
    // The bound of 1 << 20 is one MiB, far above every body here.
    ServerAnswer answer(c.api, 1 << 20);
    std::string seen;
    for (char byte : c.body) {
        // Whenever feed returns true, the text must still begin with the previous snapshot; it may
        // only grow.
        if (answer.feed(std::string_view(&byte, 1))) {
            ASSERT_EQ(answer.text().compare(0, seen.size(), seen), 0) << "text so far is only ever extended";
            seen = answer.text();
        }
    }
    // finish settles whatever has no terminator yet, such as a last event missing its blank line
    // or a body that was never streamed.
    answer.finish();
    EXPECT_EQ(answer.text(), c.text);
    EXPECT_EQ(answer.ended(), c.ended);
    EXPECT_EQ(answer.malformed_events(), c.malformed);
}

// A first delta that carries only the role and adds no text.
const std::string kRole = "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"},\"finish_reason\":null}]}\n\n";

// "cut in the middle" is the only case with ended false. A completions finish_reason of "length"
// still counts as ended, and plain JSON bodies (chat "message", completions "text") are read as
// one piece.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ServerAnswerTest,
    ::testing::Values(
        AnswerCase{"chat", ServerApi::chat,
                   kRole + chat_event(R"("[{\"block_id\":1,")") + chat_event(R"("\"translated\":\"문\"}]")") +
                       chat_event("null", "\"stop\"") + "data: [DONE]\n\n",
                   R"([{"block_id":1,"translated":"문"}])", true, 0},
        AnswerCase{"completions", ServerApi::completions,
                   "data: {\"choices\":[{\"text\":\"[{\\\"block\"}]}\n\ndata: {\"choices\":[{\"text\":\"_id\\\":2}]\","
                   "\"finish_reason\":\"length\"}]}\n\n",
                   R"([{"block_id":2}])", true, 0},
        AnswerCase{"malformed lines passed over", ServerApi::chat,
                   chat_event("\"ab\"") + "data: {not json\n\ndata: [1,2]\n\n" + chat_event("\"cd\"") + "data: [DONE]\n\n",
                   "abcd", true, 2},
        AnswerCase{"cut in the middle", ServerApi::chat, chat_event("\"[{\\\"block_id\\\":1,\""), "[{\"block_id\":1,", false,
                   0},
        AnswerCase{"last event without its blank line", ServerApi::chat,
                   chat_event("\"ab\"") + "data: {\"choices\":[{\"delta\":{\"content\":\"c\"},\"finish_reason\":\"stop\"}]}",
                   "abc", true, 0},
        AnswerCase{"server ignored stream", ServerApi::chat,
                   "\n {\"choices\":[{\"message\":{\"role\":\"assistant\",\"content\":\"[]\"},\"finish_reason\":\"stop\"}]}",
                   "[]", true, 0},
        AnswerCase{"completions in one piece", ServerApi::completions, "{\"choices\":[{\"text\":\"xy\"}]}", "xy", true, 0}),
    [](const auto& info) {
        // Parameter names may contain only alphanumerics and '_', so every other character becomes
        // '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ServerAnswer, TheGrowingTextFeedsTheIncrementalReadingOfTranslations) {
    ServerAnswer answer(ServerApi::chat, 1 << 20);
    const std::vector<std::string> keys{"translated"};
    answer.feed(chat_event(R"("[{\"block_id\":1,\"translated\":\"경비")"));
    // streamed_translations reads the unfinished JSON. Block 1's text is reported with false while
    // its string is still open, then with true once "\"}]" closes it.
    std::vector<StreamedText> shown = streamed_translations(answer.text(), keys);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (StreamedText{1, "경비", false}));
    answer.feed(chat_event(R"("병\"}]")"));
    shown = streamed_translations(answer.text(), keys);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (StreamedText{1, "경비병", true}));
}

TEST(ServerAnswer, ServerTimingsAreReadFromTheLastChunk) {
    ServerAnswer answer(ServerApi::chat, 1 << 20);
    answer.feed(chat_event("\"x\"", "\"stop\"") +
                "data: {\"choices\":[],\"timings\":{\"prompt_ms\":12.5,\"predicted_ms\":30.0}}\n\ndata: [DONE]\n\n");
    answer.finish();
    ASSERT_TRUE(answer.server_ms());
    EXPECT_DOUBLE_EQ(*answer.server_ms(), 42.5);
}

TEST(ServerAnswer, FaultsInTheBodyAreNamed) {
    struct Case {
        const char* name;
        std::string body;
        ServerFault fault;
        const char* says;
    } cases[] = {
        {"error event", chat_event("\"ab\"") + "data: {\"error\":{\"message\":\"model crashed\",\"code\":500}}\n\n",
         ServerFault::server_failure, "model crashed"},
        {"html page", "<html><body>Bad gateway</body></html>", ServerFault::not_json, "neither JSON"},
        {"broken JSON", "{\"choices\": [", ServerFault::not_json, "not JSON"},
        {"JSON of another kind", "{\"detail\": \"hello\"}", ServerFault::not_json, "no choices"},
        {"only malformed events", "data: oops\n\ndata: {{\n\n", ServerFault::not_json, "no readable answer"},
        {"empty body", "", ServerFault::not_json, "empty body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerAnswer answer(ServerApi::chat, 1 << 20);
        try {
            answer.feed(c.body);
            answer.finish();
            ADD_FAILURE() << "no error";
        } catch (const ServerError& e) {
            EXPECT_EQ(e.fault(), c.fault);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(ServerAnswer, ARunawayAnswerStopsAtTheBound) {
    // Each case grows without end in its own way: streamed text, one line with no newline, one
    // event with no blank line, or an unstreamed body whose string never closes.
    const std::size_t bound = 4096;
    struct Case {
        const char* name;
        std::string head;
        std::string repeated;  // without end
    } cases[] = {
        {"text", "", chat_event("\"0123456789abcdef\"")},
        {"one endless line", "", std::string(1000, 'x')},
        {"one endless event", "", "data: 0123456789abcdef\n"},
        {"plain body", "{\"choices\":[{\"message\":{\"content\":\"", std::string(1000, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerAnswer answer(ServerApi::chat, bound);
        std::size_t fed = 0;
        try {
            answer.feed(c.head);
            // Up to 100 MiB is offered. The fed < 200 KiB check shows that even input which never
            // completes an event or line is stopped soon after the 4096 bound.
            for (; fed < 100 * 1024 * 1024; fed += c.repeated.size()) answer.feed(c.repeated);
            ADD_FAILURE() << "no bound";
        } catch (const ServerError& e) {
            EXPECT_EQ(e.fault(), ServerFault::too_long);
        }
        EXPECT_LE(answer.text().size(), bound);
        EXPECT_LT(fed, 200 * 1024u) << "stopped soon after the bound";
    }
}

TEST(ServerErrorText, TheServersOwnWordsCutShort) {
    // The message is taken from error.message, from error when it is a string, or from a top-level
    // message; a body that is not JSON gives "".
    EXPECT_EQ(server_error_text(R"({"error":{"message":"Invalid API key","type":"auth"}})"), "Invalid API key");
    EXPECT_EQ(server_error_text(R"({"error":"model not found"})"), "model not found");
    EXPECT_EQ(server_error_text(R"({"message":"Too many requests"})"), "Too many requests");
    EXPECT_EQ(server_error_text("<html>404</html>"), "");
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "é";
    // Cut on a character boundary, never inside the two bytes of "é".
    EXPECT_EQ(server_error_text("{\"error\":\"" + std::string(201, 'a') + accents + "\"}"),
              std::string(201, 'a') + accents.substr(0, 98) + "...");
}

}  // namespace
}  // namespace qvo
