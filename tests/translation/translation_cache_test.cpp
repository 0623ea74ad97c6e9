// The cache is the user's accumulated translations: these tests check the key rules, the
// cleaning and migration of old files, the write path's refusals, concurrent writers, and
// that a file which cannot be used is left alone while the run goes on from memory.

#include "translation/translation_cache.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/temp_dir.h"
#include "translation/sqlite_db.h"

namespace {

using qvo::CachePair;
using qvo::SqliteConnection;
using qvo::TranslationCache;
using qvo::test::count_log_lines;
using qvo::test::TempDir;

// Each test gets its own temporary directory, so the file name from db() is fresh per test. The
// helpers below read and write that file through their own connections, so tests can check what
// reached disk apart from what the cache keeps in memory.
class CacheTest : public testing::Test {
protected:
    // Every cache and helper in a test opens this same path, which is how a reopened cache or a
    // raw query sees earlier writes.
    std::string db() const { return (dir_ / "translation_cache.db").string(); }

    // Runs SQL on the file behind the cache's back.
    void sql(const std::string& statement) {
        // A new connection for each statement, so the SQL runs outside whatever connection the
        // cache holds.
        SqliteConnection c(db(), 1000);
        c.exec(statement);
    }
    // Collects the first column of each result row as text, in the order SQLite returns them;
    // callers compare whole vectors, so multi-row expectations depend on that order.
    std::vector<std::string> column(const std::string& query) {
        SqliteConnection c(db(), 1000);
        qvo::SqliteStatement s = c.prepare(query);
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.column_text(0));
        return out;
    }

    TempDir dir_;
};

TEST_F(CacheTest, RowKeyIsSha256OfPairAndMatchingForm) {
    // The source is reduced to its matching form before hashing, so the punctuation and case of
    // "Hello!" do not reach the key.
    EXPECT_EQ(TranslationCache::cache_key("en", "ko", "Hello!"),
              "0b45d6bcc54a819fa3b06e5389eb228a3253647dc824efb8fe2658e4fc30510e");  // sha256("en|ko|hello")
    // "  HELLO  " also reduces to "hello", so both texts give one key.
    EXPECT_EQ(TranslationCache::cache_key("en", "ko", "  HELLO  "), TranslationCache::cache_key("en", "ko", "Hello!"));
}

TEST_F(CacheTest, TextsSharingAMatchingFormShareAnEntryOnDiskToo) {
    {
        TranslationCache cache(db(), "en", "ko");
        cache.save_cache_batch({{"Hello!", "안녕"}});
        // Saved as "Hello!" and looked up as "  HELLO  ": both reduce to "hello", so the lookup
        // hits.
        EXPECT_EQ(cache.get_cache("  HELLO  "), "안녕");
        EXPECT_EQ(cache.get_cache("Goodbye"), std::nullopt);
    }
    TranslationCache reopened(db(), "en", "ko");
    EXPECT_EQ(reopened.get_cache("hello"), "안녕");
    // The file stores the matching form as the source, not the text as it was given.
    EXPECT_EQ(column("SELECT source FROM translations"), std::vector<std::string>{"hello"});
}

TEST_F(CacheTest, LanguagePairsAreSeparate) {
    TranslationCache cache(db(), "en", "ko");
    cache.save_cache_batch({{"Start", "시작"}});
    // Switching to another pair hides the first pair's rows without deleting them, as the switch
    // back below shows.
    cache.update_languages("en", "ja");
    EXPECT_EQ(cache.get_cache("Start"), std::nullopt);
    cache.save_cache_batch({{"Start", "開始"}});
    EXPECT_EQ(cache.get_cache("Start"), "開始");
    cache.update_languages("en", "ko");
    EXPECT_EQ(cache.get_cache("Start"), "시작");
    // Listing shows only the current pair's rows, with sources in matching form.
    EXPECT_EQ(cache.get_cached_entries(), (std::vector<CachePair>{{"start", "시작"}}));
}

TEST_F(CacheTest, StatusTextsAreNeverStored) {
    TranslationCache cache(db(), "en", "ko");
    const int before = count_log_lines("translator.log", "Blocked saving status text: '");
    // The padded Korean failure text still counts as a status text, so two of the three pairs are
    // refused and only "C" is written.
    cache.save_cache_batch({{"A", "Translating..."}, {"B", " 번역 실패 "}, {"C", "씨"}});
    EXPECT_EQ(count_log_lines("translator.log", "Blocked saving status text: '") - before, 2);
    EXPECT_EQ(cache.get_cache("A"), std::nullopt);
    EXPECT_EQ(cache.get_cache("B"), std::nullopt);
    EXPECT_EQ(column("SELECT source FROM translations"), std::vector<std::string>{"c"});
}

TEST_F(CacheTest, InvalidRowsAreCleanedAtLoad) {
    { TranslationCache create(db(), "en", "ko"); }
    const auto insert = [&](const std::string& src, const std::string& source, const std::string& translated) {
        sql("INSERT INTO translations (key, source_lang, target_lang, source, translated) VALUES ('" +
            TranslationCache::cache_key(src, "ko", source) + "', '" + src + "', 'ko', '" + source + "', '" + translated +
            "')");
    };
    insert("en", "empty", "");
    insert("en", "spaces", "   ");
    insert("en", "status", "Retranslating...");
    // A row of another pair is cleaned too, so load cleaning covers the whole file, not just the
    // pair being opened.
    insert("ja", "other pair", "번역 중.");
    insert("en", "good", "  좋음 ");
    // The log file outlives a single test, so each count is taken before the action and subtracted
    // afterwards; 4 is the empty, blank, status and other-pair rows.
    const int before = count_log_lines("translator.log", "Cleaning 4 invalid English/corrupt translation cache entries");

    TranslationCache cache(db(), "en", "ko");
    EXPECT_EQ(count_log_lines("translator.log", "Cleaning 4 invalid English/corrupt translation cache entries") - before, 1);
    EXPECT_EQ(column("SELECT source FROM translations"), std::vector<std::string>{"good"});
    EXPECT_EQ(cache.get_cache("good"), "  좋음 ");  // stored untrimmed
    EXPECT_EQ(cache.get_cache("status"), std::nullopt);
}

TEST_F(CacheTest, OldSingleLanguageTableIsReplaced) {
    // An older layout keyed by source alone, with no language columns.
    sql("CREATE TABLE translations (source TEXT PRIMARY KEY, translated TEXT)");
    sql("INSERT INTO translations VALUES ('hello', '안녕')");
    const int before = count_log_lines("translator.log", "Migrating translations table to multi-language schema");
    TranslationCache cache(db(), "en", "ko");
    EXPECT_EQ(count_log_lines("translator.log", "Migrating translations table to multi-language schema") - before, 1);
    // Migration drops the old rows rather than guessing their languages, so the earlier
    // translation is gone.
    EXPECT_EQ(cache.get_cache("hello"), std::nullopt);
    EXPECT_EQ(column("SELECT name FROM pragma_table_info('translations')"),
              (std::vector<std::string>{"key", "source_lang", "target_lang", "source", "translated", "created_at",
                                        "updated_at"}));
    EXPECT_TRUE(column("SELECT key FROM translations").empty());
}

TEST_F(CacheTest, SavingAgainKeepsCreatedAtAndMovesToTheTop) {
    TranslationCache cache(db(), "en", "ko");
    cache.save_cache_batch({{"First", "하나"}, {"Second", "둘"}});
    // Both timestamps are set to one fixed value, so any later write to updated_at can be told
    // apart from it.
    sql("UPDATE translations SET created_at = '2000-01-01 00:00:00', updated_at = '2000-01-01 00:00:00'");
    // "FIRST" has the same key as "First", so this overwrites that row instead of adding one.
    cache.save_cache_batch({{"FIRST", "첫째"}});
    EXPECT_EQ(column("SELECT created_at FROM translations WHERE source = 'first'"),
              std::vector<std::string>{"2000-01-01 00:00:00"});
    EXPECT_NE(column("SELECT updated_at FROM translations WHERE source = 'first'"),
              std::vector<std::string>{"2000-01-01 00:00:00"});
    // Listing is ordered by updated_at, newest first, so the entry just rewritten comes first.
    EXPECT_EQ(cache.get_cached_entries().front(), (CachePair{"first", "첫째"}));
}

TEST_F(CacheTest, SearchKeepsLikeSemanticsButIsOnlyData) {
    TranslationCache cache(db(), "en", "ko");
    // Nine rows, picked so each wildcard, case and quoting rule below changes the count.
    cache.save_cache_batch({{"100 gold", "100 골드"}, {"1000 points", "천 점"}, {"Level 10", "레벨 10"},
                            {"a_b", "밑줄"}, {"axb", "엑스"}, {"100% done", "완료"}, {"Quote's", "따옴표"},
                            {"C:\\temp", "경로"}, {"Café", "카페"}});
    struct Case {
        std::string search;
        std::size_t expected;
    };
    const Case cases[] = {
        {"", 9},
        {"100%", 3},           // "%" is a wildcard: every row containing "100"
        {"100", 3},
        {"LEVEL", 1},          // ASCII case-insensitive
        {"골드", 1},           // the translation is searched too
        {"a_b", 2},            // "_" matches any one character
        {"_", 9},
        {"%", 9},
        {"\\", 1},              // a backslash is neither an escape nor an error
        {"\\%", 1},
        {"café", 1},           // stored sources are the matching form (lower case)
        {"'", 1},              // a quote is just a character
        {"' OR 1=1 --", 0},
        {"%' OR '1'='1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cache.get_cached_entries(c.search).size(), c.expected) << c.search;
        // The count must agree with the listing for every search, so both go through the same
        // matching rule.
        EXPECT_EQ(cache.count_cached_entries(c.search), c.expected) << c.search;
    }
}

TEST_F(CacheTest, ALimitedSearchGivesTheNewestRowsAndTheCountGivesAll) {
    TranslationCache cache(db(), "en", "ko");
    for (int i = 0; i < 5; ++i) cache.save_cache_batch({{"item " + std::to_string(i), "항목"}});
    // substr(source, 6) is the digit after "item ", which becomes the last seconds digit, so "item
    // 4" is newest and "item 0" oldest.
    sql("UPDATE translations SET updated_at = '2000-01-01 00:00:0' || substr(source, 6)");
    cache.update_languages("en", "ja");
    // A row under another pair that also contains "item"; neither the limited list nor the counts
    // below may include it.
    cache.save_cache_batch({{"item 9", "項目"}});
    cache.update_languages("en", "ko");
    EXPECT_EQ(cache.get_cached_entries("item", 2), (std::vector<CachePair>{{"item 4", "항목"}, {"item 3", "항목"}}));
    EXPECT_EQ(cache.count_cached_entries("item"), 5u);
    EXPECT_EQ(cache.count_cached_entries(), 5u);
}

TEST_F(CacheTest, ClearUpdateAndDelete) {
    TranslationCache cache(db(), "en", "ko");
    cache.save_cache_batch({{"Keep", "유지"}, {"Drop", "삭제"}});
    // "drop!" reduces to "drop", so the row saved as "Drop" goes.
    cache.delete_cache_entry("drop!");
    EXPECT_EQ(cache.get_cache("Drop"), std::nullopt);
    EXPECT_EQ(column("SELECT source FROM translations"), std::vector<std::string>{"keep"});

    cache.update_cache_entry("KEEP", "계속");
    EXPECT_EQ(column("SELECT translated FROM translations"), std::vector<std::string>{"계속"});
    // No row: the file is unchanged, the memory answers until the next load.
    cache.update_cache_entry("Ghost", "유령");
    EXPECT_EQ(cache.get_cache("ghost"), "유령");
    EXPECT_EQ(column("SELECT count(*) FROM translations"), std::vector<std::string>{"1"});
    // Setting the pair it already has still reloads memory from the file, which drops the entry
    // that existed only in memory.
    cache.update_languages("en", "ko");
    EXPECT_EQ(cache.get_cache("ghost"), std::nullopt);

    cache.update_languages("en", "ja");
    cache.save_cache_batch({{"Other", "他"}});
    // This clears rows of every pair: "keep" under en/ko goes as well as "other" under en/ja,
    // giving a count of 0.
    cache.clear_all_cache();
    EXPECT_EQ(cache.get_cache("Other"), std::nullopt);
    EXPECT_EQ(column("SELECT count(*) FROM translations"), std::vector<std::string>{"0"});
}

TEST_F(CacheTest, ConcurrentWritersLoseNothing) {
    TranslationCache cache(db(), "en", "ko");
    constexpr int per_thread = 60;
    // Each row is a batch of its own, so both threads keep writing at the same time.
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < per_thread; ++i) cache.save_cache_batch({{prefix + std::to_string(i), "t"}});
    };
    // Distinct prefixes give distinct keys, so every saved line must end up as its own row: 120 in
    // total.
    std::thread a(writer, "alpha "), b(writer, "beta ");
    a.join();
    b.join();
    EXPECT_EQ(column("SELECT count(*) FROM translations"), std::vector<std::string>{std::to_string(2 * per_thread)});
}

// A cycle may look a line up while the user switches the pair: it finds the old pair's
// translation or the new one's, never a miss that sends a known line to the model again; and
// a translation saved while the memory copy is reloaded is not lost from it.
TEST_F(CacheTest, LookupsDuringAPairSwitchSeeTheOldOrTheNewPair) {
    {
        TranslationCache cache(db(), "en", "ko");
        std::vector<CachePair> filler;
        // Many rows make each reload slow enough that the reader's lookups overlap it.
        for (int i = 0; i < 5000; ++i) filler.push_back({"line " + std::to_string(i), "줄"});
        cache.save_cache_batch(filler);
        cache.save_cache_batch({{"Start", "시작"}});
        // Passing a pair writes under en/ja without switching, so "Start" has a translation in
        // both pairs.
        cache.save_cache_batch({{"Start", "開始"}}, {"en", "ja"});
    }
    TranslationCache cache(db(), "en", "ko");
    std::atomic<bool> done{false};
    std::atomic<int> lookups{0}, misses{0};
    std::thread reader([&] {
        while (!done) {
            ++lookups;
            if (!cache.get_cache("Start")) ++misses;
        }
    });
    std::thread writer([&] {
        // The writer names its pair, so its rows go to en/ko whichever pair is current at that
        // moment.
        for (int i = 0; !done; ++i) cache.save_cache_batch({{"during " + std::to_string(i), "중"}}, {"en", "ko"});
    });
    // Switches alternate between ja and ko and end on ko; as "Start" exists in both, any lookup
    // that misses shows a gap during a reload.
    for (int i = 0; i < 6; ++i) cache.update_languages("en", i % 2 ? "ko" : "ja");
    done = true;
    reader.join();
    writer.join();
    EXPECT_GT(lookups.load(), 0);
    EXPECT_EQ(misses.load(), 0);
    // Every line the writer got into the file must also be in memory, so no save was overwritten
    // by a reload running at the same time.
    for (const auto& source : column("SELECT source FROM translations WHERE source LIKE 'during %'"))
        ASSERT_TRUE(cache.get_cache(source, {"en", "ko"})) << source;
}

TEST_F(CacheTest, FileThatIsNotADatabaseIsLeftAloneAndMemoryServes) {
    const std::string junk = "this is not an SQLite file, but the user's data all the same\n";
    qvo::test::write_file(db(), junk);
    TranslationCache cache(db(), "en", "ko");
    // The constructor does not throw; it records why the file could not be used and carries on.
    EXPECT_FALSE(cache.db_error().empty());
    cache.save_cache_batch({{"Hello", "안녕"}, {"Help", "도움"}});
    EXPECT_EQ(cache.get_cache("hello"), "안녕");
    EXPECT_EQ(cache.get_cached_entries("hel").size(), 2u);
    // In memory, "_" and "%" match the same way as they do in the file, so "h_l%" matches both
    // rows.
    EXPECT_EQ(cache.get_cached_entries("h_l%").size(), 2u);  // the same wildcards as the file
    EXPECT_EQ(cache.count_cached_entries("hel"), 2u);
    EXPECT_EQ(cache.get_cached_entries("hel", 1).size(), 1u);
    cache.update_cache_entry("Hello", "안녕하세요");
    cache.delete_cache_entry("Help");
    EXPECT_EQ(cache.get_cached_entries(), (std::vector<CachePair>{{"hello", "안녕하세요"}}));
    cache.update_languages("en", "ko");  // nothing to reload from: the run's entries stay
    EXPECT_EQ(cache.get_cache("hello"), "안녕하세요");
    cache.clear_all_cache();
    // Even clearing leaves the bytes as they were; only the in-memory entries go.
    EXPECT_EQ(qvo::test::read_file(db()), junk);
}

TEST_F(CacheTest, LockedFileAtStartFallsBackWithoutTouchingIt) {
    { TranslationCache seed(db(), "en", "ko"); seed.save_cache_batch({{"Saved", "저장됨"}}); }
    // This second connection keeps an exclusive transaction open, so the cache cannot use the file
    // while it is constructed.
    SqliteConnection holder(db(), 0);
    holder.exec("BEGIN EXCLUSIVE");
    TranslationCache cache(db(), "en", "ko", 100);
    EXPECT_NE(cache.db_error().find("locked"), std::string::npos) << cache.db_error();
    cache.save_cache_batch({{"New", "새"}});
    EXPECT_EQ(cache.get_cache("new"), "새");
    holder.exec("ROLLBACK");
    // After the lock is released the file still holds only the seed row, so "New" was kept in
    // memory and never written to disk.
    EXPECT_EQ(column("SELECT source FROM translations"), std::vector<std::string>{"saved"});
}

TEST_F(CacheTest, FailedBatchWriteKeepsTheTranslationsInMemory) {
    // Here the cache opens the file while it is free; the lock is taken only afterwards, so only
    // the batch write fails.
    TranslationCache cache(db(), "en", "ko", 100);
    SqliteConnection holder(db(), 0);
    holder.exec("BEGIN EXCLUSIVE");
    const int before = count_log_lines("translator.log", "Failed to batch save translations to SQLite");
    cache.save_cache_batch({{"Hello", "안녕"}});
    EXPECT_EQ(count_log_lines("translator.log", "Failed to batch save translations to SQLite") - before, 1);
    // The failed write is logged once, and the translation can still be looked up from memory.
    EXPECT_EQ(cache.get_cache("Hello"), "안녕");
    holder.exec("ROLLBACK");
}

}  // namespace
