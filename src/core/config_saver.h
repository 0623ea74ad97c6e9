#pragma once
// Writes the configuration file off the GUI thread. Settings change once per slider step,
// and a full atomic write with fsync costs milliseconds; the saver lets a drag stay smooth
// by coalescing requests: the writer thread always writes the mapping as it is at the
// moment of writing, so the newest value reaches the file however many requests it folds.
//
// Every write, from the writer thread or from save_now, takes its snapshot under one write
// lock, so an older snapshot can never land after a newer one.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace qvo {

class Config;

class ConfigSaver {
public:
    using Writer = std::function<void(const Config&)>;
    // Gets the error text of a failed background write, on the writer thread.
    using FailureListener = std::function<void(const std::string& error)>;

    // `write` defaults to save_config into the data folder.
    explicit ConfigSaver(const Config& config, Writer write = {});
    // Flushes what was requested, then stops the writer thread.
    ~ConfigSaver();

    ConfigSaver(const ConfigSaver&) = delete;
    ConfigSaver& operator=(const ConfigSaver&) = delete;

    // Cheap and non-blocking: the file will hold the mapping as of this call or later.
    // A failing write is logged, never thrown, and told to the failure listener: once when
    // writes start failing, not again until one has succeeded (a slider drag on a full disk
    // would otherwise report every step).
    void request();
    void set_failure_listener(FailureListener listener);
    // Writes at once on the calling thread. Throws what the write throws.
    void save_now();
    // Returns once every request made before the call has been written (or has failed).
    void flush();

private:
    void run();
    void write_logged();
    void report_failure(const std::string& error);

    const Config& config_;
    Writer write_;
    std::mutex write_mutex_;  // serialises snapshot-and-write
    std::atomic<bool> failing_{false};  // the last background write failed

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::uint64_t requested_ = 0;
    std::uint64_t done_ = 0;
    bool stopping_ = false;
    FailureListener failure_listener_;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace qvo
