// The failure log is read by people diagnosing a model, often with tools that expect its
// exact layout; the record is compared byte for byte.

#include "translation/failure_log.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/paths.h"
#include "support/temp_dir.h"

namespace {

using qvo::FailureDetails;
using qvo::Json;

// Shared engine settings for the records below. The target language ja and the 20 GPU layers
// differ from the values the minimal record falls back to, so seeing them in a record shows they
// were read from this config.
const Json ENGINE_CFG = {{"enable_failure_logging", true}, {"engine_mode", "local_gguf"}, {"source_lang", "en"},
                         {"target_lang", "ja"},            {"model_path", "models/m.gguf"}, {"n_gpu_layers", 20}};

// The logger appends to this same file under the app data directory, so each test that removes and
// rereads it works on exactly what was written.
std::filesystem::path log_path() { return qvo::get_app_data_dir() / qvo::FAILURE_LOG_FILE; }

TEST(FailureLogTest, FullRecordLayout) {
    FailureDetails d;
    d.raw_response = "[{\"block_id\": 7}]";
    d.parsed_translation = "Hello";
    d.error = "boom";
    d.match_key = "press any key";
    d.requested_count = 3;
    d.parsed_count = 1;
    d.missing_ids = std::vector<std::int64_t>{7, 9};
    // Every optional detail is filled in, so this text fixes each label's order and padding. Text
    // fields are quoted, while the raw response and the exception stand bare.
    const std::string expected =
        "==================================================\n"
        "[2026-01-02 03:04:05] TRANSLATION FAILURE (Reason: INVALID_TRANSLATION_SAME_AS_SOURCE)\n"
        "--------------------------------------------------\n"
        "Block ID        : 7\n"
        "Source -> Target: en -> ja\n"
        "Engine Mode     : local_gguf\n"
        "Model Path      : models/m.gguf\n"
        "GPU Layers      : 20\n"
        "Source Text     : '  Hello!  '\n"
        "Normalized Text : 'hello'\n"
        "Match Key       : 'press any key'\n"
        "Parsed Translation: 'Hello'\n"
        "DB Cached Value : None\n"
        "Memory Fallback : None\n"
        "Requested Blocks: 3\n"
        "Parsed Blocks   : 1\n"
        "Missing Blocks  : [7, 9]\n"
        "Exception       : boom\n"
        "Raw Response Preview:\n"
        "[{\"block_id\": 7}]\n"
        "==================================================\n\n";
    // The timestamp is passed in rather than read from the clock, which is what allows the whole
    // record to be compared as one fixed string.
    EXPECT_EQ(qvo::format_failure_record(ENGINE_CFG, 7, "  Hello!  ", "INVALID_TRANSLATION_SAME_AS_SOURCE", d,
                                         "2026-01-02 03:04:05"),
              expected);
}

// The empty values are set on purpose. An empty cached value still prints as '' and an empty id
// list as [], while an empty match key, error or raw response drops its line. Counts left unset
// drop their lines too.
TEST(FailureLogTest, MinimalRecordUsesDefaultsAndLeavesOptionalLinesOut) {
    FailureDetails d;
    d.db_cached_val = "";
    d.match_key = "";
    d.error = "";
    d.raw_response = "";
    d.missing_ids = std::vector<std::int64_t>{};
    const std::string record =
        qvo::format_failure_record(Json{{"enable_failure_logging", true}}, 1, "x", "FINAL_FAILED", d, "T");
    EXPECT_NE(record.find("Source -> Target: en -> ko\nEngine Mode     : local_gguf\n"), std::string::npos);
    EXPECT_NE(record.find("GPU Layers      : -1\n"), std::string::npos);
    EXPECT_NE(record.find("DB Cached Value : ''\n"), std::string::npos);
    EXPECT_NE(record.find("Missing Blocks  : []\n"), std::string::npos);
    for (const char* absent : {"Match Key", "Exception", "Raw Response", "Requested Blocks", "Parsed Blocks"})
        EXPECT_EQ(record.find(absent), std::string::npos) << absent;
}

TEST(FailureLogTest, LongRawAnswerIsCutAtTwoThousandCharacters) {
    FailureDetails d;
    // The Hangul syllable is character 2000 but spans several UTF-8 bytes. The cut therefore has
    // to count characters for this syllable to survive whole: 1999 + 1 = 2000 characters are kept.
    d.raw_response = std::string(1999, 'a') + "한" + std::string(500, 'b');  // 2500 characters
    const std::string record = qvo::format_failure_record(ENGINE_CFG, 1, "x", "JSON_PARSE_FAILED", d, "T");
    // After the 2000 kept characters comes "...", and the record's closing rule follows directly.
    EXPECT_NE(record.find("Raw Response Preview:\n" + std::string(1999, 'a') + "한...\n====="), std::string::npos);
}

TEST(FailureLogTest, AppendsWholeRecordsOnlyWhenSwitchedOn) {
    // The file is removed first, so the existence check and the record count do not depend on
    // earlier tests writing the same file.
    std::filesystem::remove(log_path());
    Json off = ENGINE_CFG;
    off["enable_failure_logging"] = false;
    qvo::log_translation_failure(off, 1, "a", "FINAL_FAILED");
    // An empty config counts as switched off as well, so logging happens only when the flag is
    // present and true.
    qvo::log_translation_failure(Json::object(), 1, "a", "FINAL_FAILED");
    EXPECT_FALSE(std::filesystem::exists(log_path()));

    qvo::log_translation_failure(ENGINE_CFG, 1, "first", "FINAL_FAILED");
    qvo::log_translation_failure(ENGINE_CFG, 2, "second", "FINAL_FAILED");
    const std::string text = qvo::test::read_file(log_path());
    std::size_t records = 0;
    // This counts the header phrase. Advancing p one past each hit keeps the next search from
    // finding the same occurrence again.
    for (std::size_t p = 0; (p = text.find("TRANSLATION FAILURE", p)) != std::string::npos; ++p) ++records;
    EXPECT_EQ(records, 2u);
    EXPECT_NE(text.find("Source Text     : 'first'"), std::string::npos);
    EXPECT_NE(text.find("Source Text     : 'second'"), std::string::npos);
    // Each record is appended whole, so the file ends with the last record's closing rule and
    // blank line.
    EXPECT_TRUE(text.ends_with("==================================================\n\n"));
}

TEST(FailureLogTest, CycleWriterKeepsTheDetailsItIsGiven) {
    std::filesystem::remove(log_path());
    qvo::Config cfg(Json{{"enable_failure_logging", true}, {"source_lang", "en"}, {"target_lang", "ko"}});
    qvo::FailureLogWriter writer;
    FailureDetails cache_miss;
    cache_miss.db_cached_val = "cached";
    cache_miss.match_key = "start";
    writer.log_translation_failure(cfg, 5, "Start", "DB_CACHE_MISS", cache_miss);
    FailureDetails fallback;
    fallback.memory_fallback = "previous";
    writer.log_translation_failure(cfg, 5, "Start", "FALLBACK_EMPTY", fallback);
    const std::string text = qvo::test::read_file(log_path());
    // Each call prints only the details it was given. The first record has a cached value and no
    // fallback, and the second has the reverse, so nothing carries over between calls.
    EXPECT_NE(text.find("DB Cached Value : 'cached'\nMemory Fallback : None"), std::string::npos);
    EXPECT_NE(text.find("Match Key       : 'start'"), std::string::npos);
    EXPECT_NE(text.find("DB Cached Value : None\nMemory Fallback : 'previous'"), std::string::npos);
}

}  // namespace
