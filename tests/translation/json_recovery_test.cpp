// Small models answer with JSON in every state of disrepair; these tables pin down which
// shapes are read, how they are read and how far they are trusted, because the confidence
// decides whether a text is shown and whether it is cached.

#include "translation/json_recovery.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qvo::extract_candidate_arrays;
using qvo::parse_repaired_json_candidates;
using qvo::recover_translation_objects;
using qvo::repair_json_escapes;

// Valid JSON escapes are kept as they are. Any backslash that does not begin one is doubled, so
// the text can then be parsed.
TEST(JsonRecoveryTest, RepairJsonEscapesDoublesOnlyStrayBackslashes) {
    struct Case {
        std::string_view text, expected;
    };
    const Case cases[] = {
        {R"(C:\Users)", R"(C:\\Users)"},
        // Each backslash is judged on its own: the second of an escaped pair before "U" is stray.
        {R"(C:\\Users)", R"(C:\\\Users)"},
        {R"(a\"b\/d\b\f\n\r\t and \\")", R"(a\"b\/d\b\f\n\r\t and \\")"},
        {R"(\u00e9 and \u00g1)", R"(\u00e9 and \\u00g1)"},
        {R"(\u12)", R"(\\u12)"},
        {R"(end\)", R"(end\\)"},
        {R"(\x)", R"(\\x)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Every case shares one loop, so the trace labels a failure with the input that caused it.
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(repair_json_escapes(c.text), c.expected);
    }
}

// Only outermost complete bracket spans are returned, in order of appearance. A span inside a
// closed span is not listed again, and quotes are ignored when counting brackets.
TEST(JsonRecoveryTest, ExtractCandidateArrays) {
    struct Case {
        std::string_view text;
        std::vector<std::string> expected;
    };
    // In the quoted case the ] inside the string closes the array early, giving [“]”] cut to ["].
    // An unclosed outer [ lets its closed inner arrays through; a closed outer array swallows its
    // inner one.
    const Case cases[] = {
        {"no brackets", {}},
        {"a [1] b [2, [3]] c", {"[1]", "[2, [3]]"}},
        // Brackets inside strings count like any other.
        {R"(["]"] tail])", {R"(["])"}},
        // An unclosed array does not hide the complete arrays inside it.
        {"[[1], [2]", {"[1]", "[2]"}},
        {"[[{\"a\": 1}]]", {"[[{\"a\": 1}]]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(extract_candidate_arrays(c.text), c.expected);
    }
}

// parse_repaired_json_candidates tries the whole answer as JSON first (direct_json, 1.0). It then
// tries bracketed slices (sliced_array, 0.95), then slices after escape repair
// (repaired_escaped_array, 0.9). A result is accepted only when the array's objects carry a
// translation member.
TEST(JsonRecoveryTest, ArrayLadderModesAndConfidences) {
    const std::string array = R"([{"block_id": 1, "translated": "안녕"}])";
    struct Case {
        std::string name;
        std::string answer;
        std::string target;
        bool accepted;
        std::string mode;
        double confidence;
        std::string first_text;  // of the accepted array's first element, under its key
    };
    // A translation is read under "translated", "translated_text" or the target language code,
    // with the code lower-cased first. Surrounding white space still counts as direct, while a
    // code fence or prose forces slicing.
    const Case cases[] = {
        {"whole answer", array, "ko", true, "direct_json", 1.0, "안녕"},
        {"surrounding white space", "\n  " + array + "\n", "ko", true, "direct_json", 1.0, "안녕"},
        {"code fence", "```json\n" + array + "\n```", "ko", true, "sliced_array", 0.95, "안녕"},
        {"prose first", "Here is the translation: " + array, "ko", true, "sliced_array", 0.95, "안녕"},
        {"windows path", R"([{"block_id": 1, "translated": "C:\Users 폴더"}])", "ko", true, "repaired_escaped_array", 0.9,
         R"(C:\Users 폴더)"},
        {"translated_text member", R"([{"block_id": 1, "translated_text": "안녕"}])", "ko", true, "direct_json", 1.0, "안녕"},
        {"target code member", R"([{"block_id": 1, "ja": "こんにちは"}])", "ja", true, "direct_json", 1.0, "こんにちは"},
        {"upper-case target code is looked up lower-cased", R"([{"block_id": 1, "ja": "はい"}])", "JA", true,
         "direct_json", 1.0, "はい"},
        {"only source members", R"([{"block_id": 1, "source": "Hi"}])", "ko", false, "", 0.0, ""},
        {"array of arrays", "[" + array + "]", "ko", false, "", 0.0, ""},
        {"cut off in the second object", R"([{"block_id": 1, "translated": "하나"}, {"block_id": 2, "transl)", "ko",
         false, "", 0.0, ""},
        {"trailing comma is not JSON", R"([{"block_id": 1, "translated": "하나"},])", "ko", false, "", 0.0, ""},
        {"raw line break in a string", "[{\"block_id\": 1, \"translated\": \"a\nb\"}]", "ko", false, "", 0.0, ""},
        {"empty", "", "ko", false, "", 0.0, ""},
        {"empty array", "[]", "ko", false, "", 0.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvo::ArrayRecovery r = parse_repaired_json_candidates(c.answer, c.target);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_DOUBLE_EQ(r.confidence, c.confidence);
        // A rejected answer carries no recovery mode at all; value_or maps that to "" so both
        // outcomes fit one column.
        EXPECT_EQ(r.recovery_mode.value_or(""), c.mode);
        if (!c.accepted) {
            EXPECT_TRUE(r.translated_array.empty());
            continue;
        }
        const auto& first = r.translated_array.at(0);
        // The first key present, in target_keys order, is the one whose text is compared.
        for (const std::string& key : qvo::target_keys(c.target))
            if (first.contains(key)) {
                EXPECT_EQ(first[key].get<std::string>(), c.first_text);
                break;
            }
    }
}

// Candidate slices are tried longest first. A slice whose objects hold no translation member is
// passed over rather than accepted.
TEST(JsonRecoveryTest, EchoedExampleLosesToTheRealOutput) {
    // The prompt's input example comes first and is longer, but holds no translation member.
    const std::string echoed =
        R"([{"block_id": 1, "source": "a rather long source text that makes this slice the longest"}])";
    const std::string output = R"([{"block_id": 1, "translated": "번역"}])";
    // The whole answer is not JSON, so the accepted array comes from the second slice and the mode
    // is sliced_array.
    qvo::ArrayRecovery r = parse_repaired_json_candidates("Input: " + echoed + "\nOutput: " + output, "ko");
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.recovery_mode, "sliced_array");
    EXPECT_EQ(r.translated_array[0]["translated"], "번역");

    // When both slices name a translation member, the longer one is tried first.
    const std::string short_one = R"([{"block_id": 1, "translated": "짧음"}])";
    const std::string long_one = R"([{"block_id": 1, "translated": "길다"}, {"block_id": 2, "translated": "둘"}])";
    // Both slices translate, so the two-element slice wins on length; a size of 2 shows which one
    // was taken.
    r = parse_repaired_json_candidates(short_one + " then " + long_one, "ko");
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.translated_array.size(), 2u);
}

// recover_translation_objects scans for flat objects one by one instead of parsing an array. A
// cut-off or doubly bracketed answer therefore still yields its complete objects, each marked
// regex_object_recovery at confidence 0.8.
TEST(JsonRecoveryTest, ObjectScan) {
    struct Case {
        std::string name;
        std::string answer;
        std::string target;
        std::vector<std::pair<std::int64_t, std::string>> expected;
    };
    // The translated text comes back trimmed, as " 하나 " becomes "하나". "translated" is preferred
    // over the target code, a block_id must be a number, an object with nested braces is skipped,
    // and repeated ids are not merged.
    const Case cases[] = {
        {"doubly bracketed answer", R"([[{"block_id": 1, "translated": "하나"}, {"block_id": 2, "translated": "둘"}]])",
         "ko", {{1, "하나"}, {2, "둘"}}},
        {"cut off inside the second object", R"([{"block_id": 1, "translated": " 하나 "}, {"block_id": 2, "tra)", "ko",
         {{1, "하나"}}},
        // A raw line break makes the string invalid JSON: the content comes back undecoded.
        {"raw line break", "{\"block_id\": 3, \"translated\": \"a\nb \\u0041\"}", "ko", {{3, "a\nb \\u0041"}}},
        {"escapes decoded", R"({"block_id": 4, "translated": "say \"hi\" \u0041"})", "ko", {{4, R"(say "hi" A)"}}},
        {"stray backslash repaired", R"({"block_id": 5, "translated": "C:\Users"})", "ko", {{5, R"(C:\Users)"}}},
        {"member name must match exactly", R"({"block_id": 6, "translated_text": "육"})", "ko", {{6, "육"}}},
        {"key preference", R"({"block_id": 7, "ko": "칠-ko", "translated": "칠"})", "ko", {{7, "칠"}}},
        {"target code", R"({"block_id": 8, "ja": "八"})", "ja", {{8, "八"}}},
        {"id as text is not an id", R"({"block_id": "9", "translated": "구"})", "ko", {}},
        {"no translation member", R"({"block_id": 10, "source": "ten"})", "ko", {}},
        {"nested braces are not flat", R"({"block_id": 11, "translated": "x", "meta": {"a": 1}})", "ko", {}},
        {"same id twice is reported twice", R"({"block_id": 1, "translated": "a"} {"block_id": 1, "translated": "b"})",
         "ko", {{1, "a"}, {1, "b"}}},
        {"empty", "", "ko", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<qvo::RecoveredObject> objects = recover_translation_objects(c.answer, c.target);
        // ASSERT stops the case before the index loop could read past the expected list.
        ASSERT_EQ(objects.size(), c.expected.size());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(objects[i].block_id, c.expected[i].first);
            EXPECT_EQ(objects[i].translated, c.expected[i].second);
            EXPECT_EQ(objects[i].recovery_mode, "regex_object_recovery");
            EXPECT_DOUBLE_EQ(objects[i].confidence, 0.8);
            EXPECT_TRUE(objects[i].accepted);
        }
    }
}

}  // namespace
