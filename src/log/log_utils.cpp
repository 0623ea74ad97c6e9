/*
 * Keeps six named spdlog loggers in one process-wide registry. Each logger starts without a sink,
 * so its lines are dropped until init_logging gives it a rotating file in the logs folder. All
 * files share one line pattern, and two custom flags supply the level and thread name. The helpers
 * turn text into loggable form: mask_text hides addresses and shortens, stack_trace and
 * exception_text render a failure, and log_exception joins them into one ERROR line.
 */
#include "log/log_utils.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <cxxabi.h>
#include <execinfo.h>

#include <QRegularExpression>
#include <QString>

#include <spdlog/pattern_formatter.h>

#include "log/rotating_sink.h"
#include "log/thread_name.h"

namespace qvo {

namespace {

struct LoggerSpec {
    const char* name;
    const char* file;
};

// Order matters: the accessors below index this array by position, so app_log is entry 0 and
// crash_log entry 5.
constexpr std::array<LoggerSpec, 6> kLoggers{{
    {"qvo_app", "app.log"},
    {"qvo_ocr", "ocr.log"},
    {"qvo_translator", "translator.log"},
    {"qvo_performance", "performance.log"},
    {"qvo_verbose_blocks", "verbose_blocks.log"},
    {"qvo_crash", "crash.log"},
}};

// Level names as the log files have always shown them.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
            case spdlog::level::trace: name = "TRACE"; break;
            case spdlog::level::debug: name = "DEBUG"; break;
            case spdlog::level::info: name = "INFO"; break;
            case spdlog::level::warn: name = "WARNING"; break;
            case spdlog::level::err: name = "ERROR"; break;
            case spdlog::level::critical: name = "CRITICAL"; break;
            default: name = "NOTSET"; break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

// Sinks run on the logging thread, so the thread-local name is the caller's.
class ThreadNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
        const std::string& name = current_thread_name();
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ThreadNameFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_line_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelNameFlag>('J').add_flag<ThreadNameFlag>('N');
    // %e adds the milliseconds after a comma, %J the level name from LevelNameFlag and %N the
    // thread name.
    formatter->set_pattern("[%Y-%m-%d %H:%M:%S,%e] [%J] [%N] %v");
    return formatter;
}

struct Registry {
    std::mutex mutex;
    std::filesystem::path logs_dir;
    std::array<std::shared_ptr<spdlog::logger>, kLoggers.size()> loggers;

    Registry() {
        for (std::size_t i = 0; i < kLoggers.size(); ++i) {
            auto logger = std::make_shared<spdlog::logger>(kLoggers[i].name);
            logger->set_level(spdlog::level::info);
            // Flushing at info, the lowest level that passes the filter, writes out every line as
            // soon as it is logged.
            logger->flush_on(spdlog::level::info);
            // Never let a full disk or a formatting slip reach the caller.
            logger->set_error_handler([](const std::string&) {});
            loggers[i] = std::move(logger);
        }
    }
};

Registry& registry() {
    static Registry* instance = new Registry();  // outlives every thread still logging at exit
    return *instance;
}

}  // namespace

void init_logging(const std::filesystem::path& dir) {
    mark_main_thread();
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    // Only the first folder is kept; current_logs_dir reports it and crash.log's descriptor is
    // opened there. A later call with another folder still attaches files in that folder to any
    // logger that has no sink yet.
    if (reg.logs_dir.empty()) reg.logs_dir = dir;
    std::error_code ec;
    // Errors are ignored here: if the folder cannot be made, creating the sink below throws and is
    // caught.
    std::filesystem::create_directories(dir, ec);
    for (std::size_t i = 0; i < kLoggers.size(); ++i) {
        auto& logger = reg.loggers[i];
        // Only loggers that were never set up, or whose earlier sink creation failed, get a file
        // on this pass.
        if (!logger->sinks().empty()) continue;
        try {
            auto sink = std::make_shared<RotatingFileSink>(dir / kLoggers[i].file, LOG_MAX_BYTES, LOG_BACKUP_COUNT);
            sink->set_formatter(make_line_formatter());
            logger->sinks().push_back(std::move(sink));
        } catch (const std::exception&) {
            // An unwritable log folder must not stop the program; that log stays silent.
        }
    }
}

std::filesystem::path current_logs_dir() {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.logs_dir;
}

spdlog::logger& app_log() { return *registry().loggers[0]; }
spdlog::logger& ocr_log() { return *registry().loggers[1]; }
spdlog::logger& translator_log() { return *registry().loggers[2]; }
spdlog::logger& performance_log() { return *registry().loggers[3]; }
spdlog::logger& verbose_blocks_log() { return *registry().loggers[4]; }
spdlog::logger& crash_log() { return *registry().loggers[5]; }

// Exact match on the six names: "qvo_ocr" gives entry 1, while "app" matches nothing and falls
// back to the app log.
spdlog::logger& get_logger(std::string_view name) {
    for (std::size_t i = 0; i < kLoggers.size(); ++i) {
        if (name == kLoggers[i].name) return *registry().loggers[i];
    }
    return app_log();
}

std::string mask_text(std::string_view text, std::size_t max_len) {
    if (text.empty()) return {};
    static const QRegularExpression email(QStringLiteral(R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})"));
    static const QRegularExpression url(
        QStringLiteral(R"(https?://(?:www\.)?[-a-zA-Z0-9@:%._+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b[-a-zA-Z0-9()@:%_+.~#?&/=]*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString masked = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    masked.replace(email, QStringLiteral("***"));
    // Addresses are replaced before trimming and cutting, so the cut cannot leave part of an
    // address behind.
    masked.replace(url, QStringLiteral("***"));
    masked = masked.trimmed();
    // Count characters, not UTF-16 units, so text outside the BMP is cut the same way.
    const QList<uint> chars = masked.toUcs4();
    // Example: a 60-character text with the default limit of 50 becomes its first 50 characters
    // plus "...", 53 in all. A text of 50 or fewer characters comes back whole.
    if (static_cast<std::size_t>(chars.size()) <= max_len) return masked.toStdString();
    QString cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), static_cast<qsizetype>(max_len));
    return cut.toStdString() + "...";
}

std::string stack_trace(int skip_frames) {
    std::array<void*, 64> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    // backtrace_symbols returns one malloc'd block, which this holder frees once. If it returns
    // null, every frame prints as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames.data(), count), &std::free);
    std::string out = "Stack (most recent call first):";
    // Frames before skip_frames are dropped, and numbering restarts at #0 with the first frame
    // kept.
    for (int i = skip_frames; i < count; ++i) {
        std::string line = symbols ? symbols.get()[i] : "?";
        // "binary(mangled+0x1f) [0x...]": demangle the part between '(' and '+'.
        const auto open = line.find('(');
        const auto plus = line.find('+', open == std::string::npos ? 0 : open);
        // Lines with no text between '(' and '+', such as "binary(+0x1f) [0x...]", are kept as
        // they are. A failed demangle also leaves the line unchanged.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            int status = 0;
            const std::string mangled = line.substr(open + 1, plus - open - 1);
            std::unique_ptr<char, decltype(&std::free)> demangled(
                abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
            if (status == 0 && demangled) line = line.substr(0, open + 1) + demangled.get() + line.substr(plus);
        }
        out += "\n  #" + std::to_string(i - skip_frames) + " " + line;
    }
    return out;
}

std::string exception_text(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        // Rethrowing is the only way to reach the object inside an exception_ptr; the catch
        // clauses then pick the text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void log_exception(spdlog::logger& logger, std::string_view error_msg, const std::exception_ptr& error) {
    // The catch-all keeps formatting or allocation failures from escaping into a caller that is
    // already handling an error.
    try {
        std::string line(error_msg);
        if (error) line += ": " + exception_text(error);
        line += "\n" + stack_trace(2);
        logger.error(line);
    } catch (...) {
    }
}

void log_exception(spdlog::logger& logger, std::string_view error_msg) {
    // std::current_exception is null outside a catch block, and the line then has no ": exception"
    // part.
    log_exception(logger, error_msg, std::current_exception());
}

}  // namespace qvo
