/*
 * Catches whatever the program's own handlers miss and writes it either through the crash logger
 * or straight to crash.log's file descriptor. register_excepthooks sets the terminate handler,
 * opens the descriptor and installs the signal handlers, once per process. on_terminate chooses
 * the message by thread. named_thread wraps a thread body so that its exception is logged and the
 * thread simply returns. Until registration the descriptor is -1, and the signal handler then
 * writes nothing before re-raising.
 */
#include "log/crash_hooks.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "log/log_utils.h"
#include "log/thread_name.h"

namespace qvo {

namespace {

// Opened once by register_excepthooks and never closed, so the signal handler can write without
// opening anything.
int g_crash_fd = -1;

// Swallows every failure so that a broken logger cannot throw out of a terminate handler or a
// catch block.
void write_critical(const std::string& head, const std::exception_ptr& error) {
    try {
        crash_log().critical("{}: {}\n{}", head, exception_text(error), stack_trace(3));
    } catch (...) {
    }
}

void on_terminate() {
    if (auto error = std::current_exception()) {
        if (is_main_thread()) {
            log_uncaught_main_exception(error);
        } else {
            log_uncaught_thread_exception(error, current_thread_name());
        }
    } else {
        try {
            crash_log().critical("std::terminate called without an active exception\n{}", stack_trace(2));
        } catch (...) {
        }
    }
    // SIGABRT is one of the signals on_fatal_signal handles; without this reset the abort would
    // write a second crash line.
    std::signal(SIGABRT, SIG_DFL);  // the line above already tells the story
    std::abort();
}

// Only async-signal-safe calls: the heap and the loggers may be what broke.
void on_fatal_signal(int sig) {
    if (g_crash_fd >= 0) {
        char line[160];
        std::time_t now = std::time(nullptr);
        std::tm tm_now{};
        localtime_r(&now, &tm_now);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S,000", &tm_now);
        const int n = std::snprintf(line, sizeof line, "[%s] [CRITICAL] [%s] Fatal signal %d (%s)\n", stamp,
                                    is_main_thread() ? "MainThread" : "worker", sig, strsignal(sig));
        if (n > 0) (void)!::write(g_crash_fd, line, static_cast<size_t>(n));
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, g_crash_fd);
    }
    // Restores the default action and raises the signal again, so the process still ends the way
    // that signal would end it.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void log_uncaught_main_exception(const std::exception_ptr& error) {
    write_critical("Uncaught Main Thread Exception", error);
}

void log_uncaught_thread_exception(const std::exception_ptr& error, std::string_view thread_name) {
    const std::string name = thread_name.empty() ? std::string("Unknown Thread") : std::string(thread_name);
    write_critical("Uncaught Thread Exception in [" + name + "]", error);
}

void log_gui_callback_exception(const std::exception_ptr& error) {
    write_critical("Uncaught GUI Callback Exception", error);
}

void register_excepthooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::set_terminate(on_terminate);
        const auto path = current_logs_dir() / "crash.log";
        g_crash_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_fatal_signal);
    });
}

std::thread named_thread(std::string name, std::function<void()> body) {
    return std::thread([name = std::move(name), body = std::move(body)] {
        set_current_thread_name(name);
        try {
            body();
        } catch (...) {
            // Catching here keeps the exception from reaching std::terminate, so only this thread
            // ends.
            log_uncaught_thread_exception(std::current_exception(), name);
        }
    });
}

}  // namespace qvo
