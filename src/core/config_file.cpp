/*
 * Loads config.json by parsing it and type-checking every key known to DEFAULTS and
 * SERVER_DEFAULTS against its default. A file failing either step is backed up and replaced by an
 * empty mapping. repair then fills in and normalises values, the result goes into Config in a
 * single replace, and the file is rewritten when something changed or no file existed.
 * load_config_read_only runs the same read and repair but lets read errors propagate and never
 * writes. save_config serialises a snapshot through write_file_atomically.
 */
#include "core/config_file.h"

#include <algorithm>
#include <stdexcept>

#include "core/atomic_file.h"
#include "core/defaults.h"
#include "core/file_copy.h"
#include "core/json_file.h"
#include "core/notifier.h"
#include "core/paths.h"
#include "core/system_language.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

const char* kRecoveryTitle = "설정 복구 / Config Recovery";
const char* kRecoveryText =
    "설정 파일(config.json)이 손상되어 기본값으로 복구되었습니다.\n"
    "기존 손상된 파일은 config.json.corrupt로 백업되었습니다.\n\n"
    "The config file was corrupt and recovered to defaults. Backed up to config.json.corrupt.";

const char* type_name(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "number";
        default: return "unknown";
    }
}

// Numbers are interchangeable (90 and 90.0); switches may also hold 0/1.
bool compatible(const Json& value, const Json& default_value) {
    if (default_value.is_number()) return value.is_number();
    if (default_value.is_boolean()) return value.is_boolean() || value.is_number();
    return value.type() == default_value.type();
}

// Parse errors and type mismatches both leave as exceptions, which load_config turns into
// recovery.
Json read_config_json(const std::filesystem::path& path) {
    Json content = read_json_file(path);
    if (auto problem = find_config_problem(content)) throw std::runtime_error(*problem);
    return content;
}

// A failed backup copy and a throwing notifier are both swallowed, so loading always goes on to
// the defaults.
void recover_from_corrupt_file(const std::filesystem::path& path, const std::string& error, UserNotifier* notifier) {
    auto corrupt_path = path;
    corrupt_path += ".corrupt";
    try {
        copy_file_preserving_times(path, corrupt_path);
    } catch (...) {
        // The defaults still load; the backup is a courtesy.
    }
    app_log().error("Config file is corrupt. Backed up to {}. Loading defaults. Error: {}", corrupt_path.string(), error);
    if (notifier) {
        try {
            notifier->show_warning(kRecoveryTitle, kRecoveryText);
        } catch (...) {
        }
    }
}

// Intervals the program runs on, with the ranges their sliders offer: a hand-edited 0 or
// below would spin a loop or a timer.
struct Range {
    const char* key;
    double low, high;
};
constexpr Range kIntervalRanges[] = {{"loop_interval", MIN_LOOP_INTERVAL, MAX_LOOP_INTERVAL},
                                     {"optical_flow_interval", MIN_OPTICAL_FLOW_INTERVAL, MAX_OPTICAL_FLOW_INTERVAL}};

// Non-numeric values are skipped. For a hand-edited loop_interval of 0, std::clamp gives
// MIN_LOOP_INTERVAL, which is logged and stored.
bool clamp_intervals(Json& content) {
    bool changed = false;
    for (const Range& range : kIntervalRanges) {
        const Json& value = content[range.key];
        if (!value.is_number()) continue;
        const double stored = value.get<double>();
        const double kept = std::clamp(stored, range.low, range.high);
        if (kept == stored) continue;
        app_log().warn("Config value '{}' = {} is outside {}..{}; using {}", range.key, stored, range.low, range.high,
                       kept);
        content[range.key] = kept;
        changed = true;
    }
    return changed;
}

// The repair steps; true when the mapping changed.
bool repair(Json& content) {
    bool changed = false;
    // Any missing or different engine_mode is overwritten with "local_gguf".
    if (!content.contains("engine_mode") || content["engine_mode"] != "local_gguf") {
        content["engine_mode"] = "local_gguf";
        changed = true;
    }
    for (const auto& [key, value] : DEFAULTS().items()) {
        if (content.contains(key)) continue;
        // ui_lang alone takes its default from the system language instead of the table.
        content[key] = key == "ui_lang" ? Json(system_ui_language()) : value;
        changed = true;
    }
    for (const auto& [key, value] : SERVER_DEFAULTS().items()) {
        if (content.contains(key)) continue;
        content[key] = value;
        changed = true;
    }
    // A missing key reads as "merge". The two accepted spellings become "merge", and every other
    // value, non-strings included, becomes "separate". For example, "foo" becomes "separate" and
    // is marked as a change.
    const Json stored = content.value("merge_overlapping_mode", Json("merge"));
    const Json normalised = (stored == "merge" || stored == "합치기") ? "merge" : "separate";
    if (stored != normalised) {
        content["merge_overlapping_mode"] = normalised;
        changed = true;
    }
    const Json& n_ctx = content["n_ctx"];
    // A numeric n_ctx below 4096 is raised to 4096, so 2048 becomes 4096. Non-numeric values are
    // left as they are.
    if (n_ctx.is_number() && n_ctx.get<double>() < 4096) {
        content["n_ctx"] = 4096;
        changed = true;
    }
    // clamp_intervals sits on the left of the ||, so it runs even when an earlier step already
    // changed the mapping.
    return clamp_intervals(content) || changed;
}

}  // namespace

std::optional<std::string> find_config_problem(const Json& content) {
    if (!content.is_object()) return std::string("top level is a ") + type_name(content) + ", not an object";
    // Only keys present in the two default tables are checked, so unknown keys pass, and the first
    // mismatch found is the one reported.
    for (const Json* table : {&DEFAULTS(), &SERVER_DEFAULTS()}) {
        for (const auto& [key, default_value] : table->items()) {
            auto it = content.find(key);
            if (it == content.end() || compatible(*it, default_value)) continue;
            return "value of '" + key + "' must be a " + type_name(default_value) + ", not a " + type_name(*it);
        }
    }
    return std::nullopt;
}

std::string serialize_config(const Json& content) {
    // The replace handler substitutes invalid UTF-8 instead of throwing, so dumping never fails on
    // bad text.
    return content.dump(2, ' ', false, Json::error_handler_t::replace);
}

void load_config(Config& config, UserNotifier* notifier) { load_config(config, config_path(), notifier); }

void load_config(Config& config, const std::filesystem::path& path, UserNotifier* notifier) {
    std::error_code ec;
    // An error while checking existence counts as a missing file, which then leads to defaults
    // being written.
    const bool existed = std::filesystem::exists(path, ec);
    Json content = Json::object();
    if (existed) {
        try {
            content = read_config_json(path);
        } catch (const std::exception& e) {
            recover_from_corrupt_file(path, e.what(), notifier);
            content = Json::object();
        }
    }
    // repair also runs on a recovered, empty mapping, so every default key ends up present before
    // replace.
    const bool changed = repair(content);
    config.replace(std::move(content));
    // The save comes after replace, so a failing write throws while the config is already loaded
    // in memory.
    if (changed || !existed) save_config(config, path);
}

void load_config_read_only(Config& config, const std::filesystem::path& path) {
    std::error_code ec;
    // There is no catch here, so an unreadable or ill-typed file throws to the caller. The repair
    // result is ignored because nothing is written.
    Json content = std::filesystem::exists(path, ec) ? read_config_json(path) : Json::object();
    repair(content);
    config.replace(std::move(content));
}

void save_config(const Config& config) { save_config(config, config_path()); }

void save_config(const Config& config, const std::filesystem::path& path) {
    write_file_atomically(path, serialize_config(config.snapshot()));
}

}  // namespace qvo
