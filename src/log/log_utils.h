#pragma once
// The six rotating log files of the data folder and the helpers every subsystem logs with.
// Logging never throws into its callers: a line that cannot be written is lost.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

namespace qvo {

inline constexpr std::string_view APP_VERSION = "1.0.0";
inline constexpr std::size_t LOG_MAX_BYTES = 5242880;
inline constexpr std::size_t LOG_BACKUP_COUNT = 5;

// Creates `logs_dir` and the six log files in it. Safe to call more than once: a logger
// that already writes to a file gets no second file handler. Logging sits below every
// other layer, so the caller says where the folder is.
void init_logging(const std::filesystem::path& logs_dir);
// The folder given to init_logging (empty before).
std::filesystem::path current_logs_dir();

// The loggers; usable before init_logging (their lines are then dropped).
spdlog::logger& app_log();          // qvo_app -> app.log
spdlog::logger& ocr_log();          // qvo_ocr -> ocr.log
spdlog::logger& translator_log();   // qvo_translator -> translator.log
spdlog::logger& performance_log();  // qvo_performance -> performance.log
spdlog::logger& verbose_blocks_log();  // qvo_verbose_blocks -> verbose_blocks.log
spdlog::logger& crash_log();        // qvo_crash -> crash.log
// By logger name ("qvo_app", ...); unknown names give the app log.
spdlog::logger& get_logger(std::string_view name);

// Replaces e-mail and web addresses by "***", trims, and cuts to `max_len` characters
// (followed by "...") so that recognised or translated text can be logged safely.
std::string mask_text(std::string_view text, std::size_t max_len = 50);

// The calling thread's stack, one frame per line, demangled where possible.
std::string stack_trace(int skip_frames = 1);

// One ERROR line: "{error_msg}: {exception}", a line break and the stack trace.
void log_exception(spdlog::logger& logger, std::string_view error_msg, const std::exception_ptr& error);
// Same for the exception currently being handled (call from a catch block), or without one.
void log_exception(spdlog::logger& logger, std::string_view error_msg);

// The text of an exception_ptr's exception ("unknown exception" for non-standard ones).
std::string exception_text(const std::exception_ptr& error);

}  // namespace qvo
