/*
 * Checks the six log files that logging keeps under current_logs_dir(): that they exist before
 * anything is written, that each line carries a millisecond timestamp, a level, a thread name and
 * the message, and that INFO is the lowest level written. Calling init_logging again must not
 * attach a second handler, so a message still lands once, and get_logger must hand back the same
 * objects as the per-file accessors. RotatingFileSink is also driven directly in a temporary
 * folder to pin down how it rotates and appends.
 */
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "log/rotating_sink.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

namespace fs = std::filesystem;

// Returns the last non-empty line, so a trailing newline after the final record does not yield an
// empty result; the whole file is read again on each call.
std::string last_line(const fs::path& file) {
    std::istringstream in(test::read_file(file));
    std::string line, last;
    while (std::getline(in, line)) if (!line.empty()) last = line;
    return last;
}

TEST(LogFiles, AllSixFilesExistFromTheStart) {
    for (const char* name : {"app.log", "ocr.log", "translator.log", "performance.log", "verbose_blocks.log", "crash.log"}) {
        EXPECT_TRUE(fs::exists(current_logs_dir() / name)) << name;
    }
}

TEST(LogFiles, LinesCarryTimeLevelThreadAndMessage) {
    app_log().warn("disk {} almost full", "C");
    // A comma separates the three millisecond digits, the level is spelled WARNING, and the thread
    // is MainThread; regex_match requires the whole line to fit, not just a part of it.
    const std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}\] \[WARNING\] \[MainThread\] disk C almost full)");
    EXPECT_TRUE(std::regex_match(last_line(current_logs_dir() / "app.log"), line)) << last_line(current_logs_dir() / "app.log");

    // Joining before reading makes sure the worker's line is already written; the thread's given
    // name takes the place of MainThread in the third bracket.
    named_thread("cycle", [] { ocr_log().error("from a worker"); }).join();
    EXPECT_NE(last_line(current_logs_dir() / "ocr.log").find("] [ERROR] [cycle] from a worker"), std::string::npos);

    translator_log().debug("never written");
    EXPECT_EQ(test::count_log_lines("translator.log", "never written"), 0) << "INFO is the lowest level";
}

TEST(LogFiles, InitialisingAgainAddsNoSecondHandler) {
    // Seven repeated initialisations; if any of them added a sink, the line below would be counted
    // more than once.
    for (int i = 0; i < 7; ++i) init_logging(current_logs_dir());
    app_log().info("exactly once please");
    EXPECT_EQ(test::count_log_lines("app.log", "exactly once please"), 1);
    EXPECT_EQ(&get_logger("qvo_app"), &app_log());
    EXPECT_EQ(&get_logger("qvo_verbose_blocks"), &verbose_blocks_log());
}

TEST(LogFiles, UserTextWithBracesIsNotAFormatString) {
    // The text must reach the file verbatim, placeholders included, so user text has to be logged
    // as the message itself and never run through formatting.
    app_log().info(std::string("OCR read {0} {} {:>} literally"));
    EXPECT_EQ(test::count_log_lines("app.log", "OCR read {0} {} {:>} literally"), 1);
}

TEST(LogFiles, LogExceptionWritesMessageErrorAndStack) {
    try {
        throw std::runtime_error("model file truncated");
    } catch (...) {
        log_exception(translator_log(), "Model load failed");
    }
    const std::string text = test::read_file(current_logs_dir() / "translator.log");
    // The message, a colon and the in-flight exception's what() share one line, and the next line
    // starts with Stack; the check after this looks for a frame numbered #0 past that point.
    const auto at = text.find("[ERROR] [MainThread] Model load failed: model file truncated\nStack");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("#0 ", at), std::string::npos);
}

TEST(RotatingFileSink, RotatesIntoNumberedBackupsOldestHighest) {
    test::TempDir dir;
    const auto path = dir / "test.log";
    {
        // Limit of 100 bytes per file with two backups. Each line is 33 bytes with its newline, so
        // three lines (99 bytes) fit and a fourth would not. The twelve lines therefore end as 09
        // to 11 in test.log, 06 to 08 in test.log.1 and 03 to 05 in test.log.2, and 00 to 02 are
        // gone.
        auto sink = std::make_shared<RotatingFileSink>(path, 100, 2);
        spdlog::logger logger("rotation", sink);
        logger.set_pattern("%v");
        for (int i = 0; i < 12; ++i) logger.info("line {:02} padded to be long enough", i);  // ~35 bytes each
    }
    EXPECT_TRUE(fs::exists(dir / "test.log.1"));
    EXPECT_TRUE(fs::exists(dir / "test.log.2"));
    EXPECT_FALSE(fs::exists(dir / "test.log.3")) << "only two backups are kept";
    EXPECT_LE(fs::file_size(path), 100u);
    EXPECT_NE(test::read_file(path).find("line 11"), std::string::npos);
    EXPECT_NE(test::read_file(dir / "test.log.1").find("line 08"), std::string::npos);
    EXPECT_NE(test::read_file(dir / "test.log.2").find("line 05"), std::string::npos);
}

TEST(RotatingFileSink, AppendsToAnExistingFile) {
    test::TempDir dir;
    const auto path = dir / "test.log";
    // Content from an earlier run must survive opening the sink: the new line is expected after
    // it, not in its place.
    test::write_file(path, "earlier run\n");
    {
        spdlog::logger logger("append", std::make_shared<RotatingFileSink>(path, 1000, 5));
        logger.set_pattern("%v");
        logger.info("this run");
    }
    EXPECT_EQ(test::read_file(path), "earlier run\nthis run\n");
}

}  // namespace
}  // namespace qvo
