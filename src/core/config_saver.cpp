/*
 * Collects save requests onto one background thread. request increments requested_, the thread
 * performs one write covering every request counted so far, and flush waits until done_ reaches
 * the count seen at its call. Every failure is logged, but only the first of a run of failures
 * reaches the listener, and a successful write resets that.
 */
#include "core/config_saver.h"

#include "core/config_file.h"
#include "log/log_utils.h"
#include "log/thread_name.h"

namespace qvo {

ConfigSaver::ConfigSaver(const Config& config, Writer write)
    : config_(config),
      write_(write ? std::move(write) : Writer([](const Config& c) { save_config(c); })),
      thread_([this] { run(); }) {}

// run returns only once requested_ equals done_, so pending requests are written before the join
// completes.
ConfigSaver::~ConfigSaver() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ConfigSaver::request() {
    {
        std::lock_guard lock(mutex_);
        ++requested_;
    }
    wake_.notify_one();
}

void ConfigSaver::save_now() {
    std::lock_guard write_lock(write_mutex_);
    write_(config_);
    failing_ = false;
}

void ConfigSaver::flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = requested_;
    written_.wait(lock, [&] { return done_ >= target; });
}

void ConfigSaver::set_failure_listener(FailureListener listener) {
    std::lock_guard lock(mutex_);
    failure_listener_ = std::move(listener);
}

void ConfigSaver::write_logged() {
    try {
        save_now();
    } catch (...) {
        log_exception(app_log(), "[App] Failed to save config");
        // failing_ stays set until save_now succeeds, which limits reporting to once per run of
        // failures.
        if (!failing_.exchange(true)) report_failure(exception_text(std::current_exception()));
    }
}

void ConfigSaver::report_failure(const std::string& error) {
    FailureListener listener;
    {
        std::lock_guard lock(mutex_);
        listener = failure_listener_;
    }
    if (!listener) return;
    try {
        listener(error);
    } catch (...) {
        log_exception(app_log(), "[App] Could not report a failed config save");
    }
}

void ConfigSaver::run() {
    set_current_thread_name("ConfigSaver");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || requested_ > done_; });
        if (requested_ == done_) return;  // stopping with nothing left to write
        // covered is captured before unlocking, so requests arriving during the write leave
        // requested_ ahead and cause another pass.
        const std::uint64_t covered = requested_;
        lock.unlock();
        write_logged();
        lock.lock();
        done_ = covered;
        written_.notify_all();
    }
}

}  // namespace qvo
