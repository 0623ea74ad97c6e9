#include "platform/platform_log.h"

#include <mutex>

namespace qvo::platform {
namespace {

std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

WarningSink& sink() {
    static WarningSink current;
    return current;
}

}  // namespace

void set_warning_sink(WarningSink new_sink) {
    std::lock_guard lock(sink_mutex());
    sink() = std::move(new_sink);
}

void log_warning(const std::string& message) {
    std::lock_guard lock(sink_mutex());
    if (!sink()) return;
    try {
        sink()(message);
    } catch (...) {
        // A warning that cannot be written is lost, like any other log line.
    }
}

}  // namespace qvo::platform
