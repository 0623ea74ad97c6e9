/*
 * Checks Config on its own, built directly from Json with no file: how the typed getters read
 * numbers, booleans and strings and when they return the fallback, how set and replace change the
 * ordered content, and whether concurrent readers ever see a torn value. The last test runs three
 * reader threads against a writer that alternates set and replace, counting any value that was
 * never written.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/config.h"

namespace qvo {
namespace {

// get_int truncates, so 1.8 gives 1 while get_double keeps 1.8; 1e300 does not fit an integer, so
// get_int gives the fallback 7 while get_double returns it.
TEST(ConfigStore, TypedReadersAcceptEitherNumberFormAndFallBackOnOtherTypes) {
    Config cfg(Json{{"int", 90}, {"float", 90.0}, {"frac", 1.8}, {"text", "90"}, {"neg", -1}, {"huge", 1e300}});
    struct Case {
        const char* key;
        std::int64_t as_int;
        double as_double;
    } cases[] = {
        {"int", 90, 90.0}, {"float", 90, 90.0}, {"frac", 1, 1.8}, {"neg", -1, -1.0},
        {"text", 7, 7.0},     // a string is not a number
        {"missing", 7, 7.0},  // absent keys give the fallback
        {"huge", 7, 1e300},   // does not fit an integer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cfg.get_int(c.key, 7), c.as_int);
        EXPECT_DOUBLE_EQ(cfg.get_double(c.key, 7.0), c.as_double);
    }
}

// Per the cases, false, 0, 0.0, the empty string and null are off, and any other present value,
// even the string "no", is on; a missing key gives the fallback, and get_string returns the
// fallback for a number.
TEST(ConfigStore, AnyTrueOrNonZeroValueCountsAsOn) {
    Config cfg(Json{{"t", true}, {"f", false}, {"one", 1}, {"zero", 0}, {"half", 0.5}, {"zero_f", 0.0},
                    {"empty", ""}, {"word", "no"}, {"null", nullptr}});
    EXPECT_TRUE(cfg.get_bool("t", false));
    EXPECT_FALSE(cfg.get_bool("f", true));
    EXPECT_TRUE(cfg.get_bool("one", false));
    EXPECT_FALSE(cfg.get_bool("zero", true));
    EXPECT_TRUE(cfg.get_bool("half", false));
    EXPECT_FALSE(cfg.get_bool("zero_f", true));
    EXPECT_FALSE(cfg.get_bool("empty", true));
    EXPECT_TRUE(cfg.get_bool("word", false));
    EXPECT_FALSE(cfg.get_bool("null", true));
    EXPECT_TRUE(cfg.get_bool("missing", true));
    EXPECT_EQ(cfg.get_string("word", "x"), "no");
    EXPECT_EQ(cfg.get_string("one", "fallback"), "fallback");
}

// set on an existing key keeps its position, so b stays first with 4 and c is appended; replace
// drops every old key, and an array passed to it does not become the content.
TEST(ConfigStore, SetKeepsInsertionOrderAndReplaceSwapsEverything) {
    Config cfg(Json{{"b", 1}, {"a", 2}});
    cfg.set("c", 3);
    cfg.set("b", 4);
    EXPECT_EQ(cfg.snapshot().dump(), R"({"b":4,"a":2,"c":3})");
    cfg.replace(Json{{"z", true}});
    EXPECT_FALSE(cfg.contains("a"));
    EXPECT_TRUE(cfg.get_bool("z", false));
    cfg.replace(Json::array());  // never leaves a non-object behind
    EXPECT_TRUE(cfg.snapshot().is_object());
}

// Readers on worker threads while the GUI thread writes single values and replaces the
// whole content: every read sees one consistent value, never a torn one.
TEST(ConfigStore, ConcurrentReadersSeeOldOrNewValues) {
    // The two titles differ in length so that switching between them reallocates the string; a
    // reader counts anything other than the two written values as bad.
    Config cfg(Json{{"loop_interval", 1.0}, {"target_window", "alpha"}});
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const double v = cfg.get_double("loop_interval", -1.0);
                if (v != 1.0 && v != 2.0) ++bad;
                const std::string t = cfg.get_string("target_window", "?");
                if (t != "alpha" && t != "a much longer window title that reallocates") ++bad;
            }
        });
    }
    // Alternates 1.0 and 2.0 and, every third step, replaces the whole object, so the readers race
    // both set and replace.
    for (int i = 0; i < 2000; ++i) {
        cfg.set("loop_interval", i % 2 ? 2.0 : 1.0);
        if (i % 3 == 0) {
            cfg.replace(Json{{"loop_interval", 1.0}, {"target_window", "a much longer window title that reallocates"}});
        } else {
            cfg.set("target_window", "alpha");
        }
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace qvo
