/*
 * Tests ConfigSaver, which is built from a Config and a Writer callback: request() schedules a
 * write that runs apart from the caller, flush() waits for pending work, and save_now() writes
 * synchronously. RecordingWriter stands in for the file writer, sleeping per write so requests
 * pile up and recording the "step" value each write read. The tests check that bursts collapse
 * into fewer writes ending with the newest value, that destruction still performs a pending write,
 * that writer exceptions are contained for request() but thrown from save_now(), and that failures
 * reach the listener once per run.
 */
#include "core/config_saver.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/config_file.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

// Records the value of "step" each write saw; slow enough that requests pile up.
struct RecordingWriter {
    // Guards `seen`, since writes are recorded on the saver's side while writes() is called from
    // the test thread.
    std::mutex mutex;
    std::vector<long> seen;
    // 5 ms per write lets further requests arrive while a write is still running; the concurrent
    // test sets it to 0.
    std::chrono::milliseconds delay{5};

    ConfigSaver::Writer writer() {
        return [this](const Config& config) {
            std::this_thread::sleep_for(delay);
            std::lock_guard lock(mutex);
            // -1 marks a write that found no step key.
            seen.push_back(static_cast<long>(config.get_int("step", -1)));
        };
    }
    std::vector<long> writes() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// With a 5 ms writer the 50 requests cannot each get their own write, so fewer than 50 writes are
// expected, and the last must have read step 49.
TEST(ConfigSaver, ADragOfRequestsIsCoalescedAndTheLastValueIsWritten) {
    Config config;
    RecordingWriter recorder;
    ConfigSaver saver(config, recorder.writer());
    for (long step = 0; step < 50; ++step) {
        config.set("step", step);
        saver.request();
    }
    saver.flush();
    const auto writes = recorder.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), 49);
    EXPECT_LT(writes.size(), 50u);
}

// The saver is destroyed right after request(); its destructor must finish the pending write, so 7
// is recorded once the block ends.
TEST(ConfigSaver, DestroyingTheSaverRightAfterARequestStillWritesIt) {
    Config config;
    RecordingWriter recorder;
    {
        ConfigSaver saver(config, recorder.writer());
        config.set("step", 7);
        saver.request();
    }
    const auto writes = recorder.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), 7);
}

TEST(ConfigSaver, AFailingWriteIsContainedAndLaterRequestsStillWrite) {
    Config config;
    std::atomic<int> attempts{0};
    std::atomic<long> written{-1};
    // The first call throws; the second request must still reach the writer and record 2, so one
    // failure does not stop later saves.
    ConfigSaver saver(config, [&](const Config& c) {
        if (attempts.fetch_add(1) == 0) throw std::runtime_error("disk full");
        written = static_cast<long>(c.get_int("step", -1));
    });
    config.set("step", 1);
    saver.request();
    saver.flush();
    config.set("step", 2);
    saver.request();
    saver.flush();
    EXPECT_EQ(written.load(), 2);
    // A writer that always throws: save_now() passes the exception to the caller instead of
    // containing it.
    EXPECT_THROW(ConfigSaver(config, [](const Config&) { throw std::runtime_error("x"); }).save_now(),
                 std::runtime_error);
}

// The window tells the user of a failed save once per run of failures: a slider drag on a
// full disk must not open a dialog per step, and a new failure after a success is news again.
TEST(ConfigSaver, FailuresAreReportedOncePerRunOfFailures) {
    Config config;
    std::atomic<bool> fail{true};
    ConfigSaver saver(config, [&](const Config&) {
        if (fail) throw std::system_error(ENOSPC, std::generic_category(), "cannot write config.json");
    });
    std::mutex mutex;
    std::vector<std::string> reported;
    saver.set_failure_listener([&](const std::string& error) {
        std::lock_guard lock(mutex);
        reported.push_back(error);
    });
    const auto save = [&] {
        saver.request();
        saver.flush();
    };
    // app.log is shared with earlier tests, so only the lines added from here on are counted.
    const int logged_before = test::count_log_lines("app.log", "[App] Failed to save config");
    // Three failing saves, one success, one more failure: the listener fires for the first failure
    // and again after the success, 2 reports in all, while each of the 4 failures is logged.
    for (int i = 0; i < 3; ++i) save();
    fail = false;
    save();
    fail = true;
    save();
    std::lock_guard lock(mutex);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("cannot write config.json"), std::string::npos) << reported[0];
    EXPECT_EQ(test::count_log_lines("app.log", "[App] Failed to save config") - logged_before, 4);
}

TEST(ConfigSaver, WritesTheRealFileWithTheNewestValue) {
    test::TempDir dir;
    const auto path = dir.path() / "config.json";
    Config config;
    {
        ConfigSaver saver(config, [&](const Config& c) { save_config(c, path); });
        // Twenty-one requests cycle the threshold from 0.5 up to 0.95 and back, then 0.75 is set
        // last; leaving the block destroys the saver, and a fresh load must read 0.75 from disk.
        for (int i = 0; i <= 20; ++i) {
            config.set("merge_score_threshold", 0.5 + 0.05 * (i % 10));
            saver.request();
        }
        config.set("merge_score_threshold", 0.75);
        saver.request();
    }
    Config reread;
    load_config(reread, path, nullptr);
    EXPECT_DOUBLE_EQ(reread.get_double("merge_score_threshold", 0), 0.75);
}

// Requests from the GUI thread while another thread saves synchronously: whichever write
// lands last carries the newest mapping.
TEST(ConfigSaver, ConcurrentRequestsAndSynchronousSavesEndWithTheNewestValue) {
    Config config;
    RecordingWriter recorder;
    recorder.delay = std::chrono::milliseconds(0);
    ConfigSaver saver(config, recorder.writer());
    std::atomic<bool> done{false};
    // save_now() runs in a loop on a second thread while 300 requests come in; after join and
    // flush the last recorded write must have seen 299, whichever path wrote it.
    std::thread other([&] {
        while (!done) saver.save_now();
    });
    for (long step = 0; step < 300; ++step) {
        config.set("step", step);
        saver.request();
    }
    done = true;
    other.join();
    saver.flush();
    EXPECT_EQ(recorder.writes().back(), 299);
}

}  // namespace
}  // namespace qvo
