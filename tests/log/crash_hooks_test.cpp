#include <csignal>

#include <gtest/gtest.h>

#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "support/temp_dir.h"

namespace qvo {
namespace {

TEST(CrashHooks, AnExceptionEscapingAWorkerIsLoggedAndTheProgramGoesOn) {
    named_thread("model call", [] { throw std::runtime_error("out of memory in decode"); }).join();
    EXPECT_EQ(test::count_log_lines("crash.log",
                                    "[CRITICAL] [model call] Uncaught Thread Exception in [model call]: out of memory in decode"),
              1);
}

TEST(CrashHooks, CrashLinesNameTheirKind) {
    const auto error = std::make_exception_ptr(std::logic_error("bad state"));
    log_uncaught_main_exception(error);
    log_uncaught_thread_exception(error, "");
    log_gui_callback_exception(error);
    EXPECT_EQ(test::count_log_lines("crash.log", "Uncaught Main Thread Exception: bad state"), 1);
    EXPECT_EQ(test::count_log_lines("crash.log", "Uncaught Thread Exception in [Unknown Thread]: bad state"), 1);
    EXPECT_EQ(test::count_log_lines("crash.log", "Uncaught GUI Callback Exception: bad state"), 1);
}

// The uncaught-exception and fatal-signal paths end the process, so they run in a child.
TEST(CrashHooksDeathTest, UncaughtExceptionOnTheMainThreadLeavesACriticalLine) {
    EXPECT_DEATH(
        {
            register_excepthooks();
            // gtest catches what the statement throws, so end the way an escaping exception
            // does: terminate while the exception is in flight.
            try {
                throw std::runtime_error("escaped main");
            } catch (...) {
                std::terminate();
            }
        },
        "");
    EXPECT_EQ(test::count_log_lines("crash.log", "[CRITICAL] [MainThread] Uncaught Main Thread Exception: escaped main"), 1);
}

TEST(CrashHooksDeathTest, FatalSignalLeavesALine) {
    EXPECT_DEATH(
        {
            register_excepthooks();
            std::raise(SIGSEGV);
        },
        "");
    EXPECT_EQ(test::count_log_lines("crash.log", "[CRITICAL] [MainThread] Fatal signal 11"), 1);
}

}  // namespace
}  // namespace qvo
