#pragma once
// Last-resort handlers: whatever escapes the code's own error handling leaves one CRITICAL
// line in crash.log. A failing worker thread ends alone; the program keeps running.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace qvo {

// Installs the terminate handler (uncaught exceptions) and handlers for fatal signals.
// Call after init_logging: the signal handler writes to that folder's crash.log.
void register_excepthooks();

// The crash lines, also used by the GUI's event dispatch and by named_thread.
void log_uncaught_main_exception(const std::exception_ptr& error);
void log_uncaught_thread_exception(const std::exception_ptr& error, std::string_view thread_name);
void log_gui_callback_exception(const std::exception_ptr& error);

// Starts a thread that carries `name` in every log line and whose escaping exception is
// logged as an uncaught thread exception instead of ending the process.
std::thread named_thread(std::string name, std::function<void()> body);

}  // namespace qvo
