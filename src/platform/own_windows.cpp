/*
 * Keeps a process-wide set of window ids, created on first use and guarded by one mutex, so one
 * thread can mark a window while another checks it; marking the same id twice leaves one entry.
 */
#include "platform/own_windows.h"

#include <mutex>
#include <unordered_set>

namespace qvo::platform {
namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<std::uintptr_t>& registry() {
    static std::unordered_set<std::uintptr_t> windows;
    return windows;
}

}  // namespace

void mark_own_window(std::uintptr_t window) {
    std::lock_guard lock(registry_mutex());
    registry().insert(window);
}

bool is_marked_own_window(std::uintptr_t window) {
    std::lock_guard lock(registry_mutex());
    return registry().contains(window);
}

}  // namespace qvo::platform
