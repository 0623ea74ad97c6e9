#pragma once
// Names shown in every log line. The thread that first touches logging at start-up is the
// main (GUI) thread; every thread the program starts names itself before it logs.

#include <string>
#include <string_view>

namespace qvo {

inline constexpr std::string_view MAIN_THREAD_NAME = "MainThread";

void set_current_thread_name(std::string_view name);
const std::string& current_thread_name();

// Marks the calling thread as the main thread (done once by logging initialisation).
void mark_main_thread();
bool is_main_thread();

}  // namespace qvo
