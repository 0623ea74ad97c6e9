/*
 * Gives each thread a log name kept in a thread-local string. set_current_thread_name stores the
 * name and also passes its first 15 bytes to pthread; otherwise the first read of a thread's name
 * makes one up and caches it.
 */
#include "log/thread_name.h"

#include <atomic>
#include <thread>

#include <pthread.h>

namespace qvo {

namespace {

// A default id matches no thread, so a thread that reads its name before mark_main_thread runs is
// named Thread-N, even the main one, and keeps that name.
std::atomic<std::thread::id> g_main_thread{};
std::atomic<int> g_unnamed_counter{0};

std::string& name_slot() {
    thread_local std::string name;
    return name;
}

}  // namespace

void set_current_thread_name(std::string_view name) {
    name_slot() = std::string(name);
    // Also visible in debuggers and `top -H`; the kernel keeps at most 15 bytes.
    std::string kernel_name(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kernel_name.c_str());
}

const std::string& current_thread_name() {
    auto& name = name_slot();
    if (name.empty()) {
        name = is_main_thread() ? std::string(MAIN_THREAD_NAME)
                                : "Thread-" + std::to_string(g_unnamed_counter.fetch_add(1) + 1);
    }
    return name;
}

void mark_main_thread() { g_main_thread.store(std::this_thread::get_id()); }

bool is_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

}  // namespace qvo
