/*
 * Builds a support zip with a version note, the configuration and profile JSON files with
 * sensitive values masked, and every log file. generate_support_package writes the masked copies
 * as working files in the data folder and collects pairs of archive name and disk file. It hands
 * these to write_zip, which reads each file into memory and deflates it into the archive.
 * WorkingFiles deletes the copies when the package is done or an exception leaves early.
 */
#include "log/support_package.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QVersionNumber>
#include <zip.h>

#include "log/log_utils.h"
#include "log/secret_masking.h"

namespace qvo {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The GUI thread waits for the archive: the fastest level packs log text about three times
// quicker than the default and still to a small fraction of its size.
constexpr zip_uint32_t kDeflateLevel = 1;
// These are matched as substrings of the lower-cased key, so names such as "hotkey" or
// "monkey_count" count as sensitive too.
constexpr std::array<std::string_view, 5> SENSITIVE_KEY_PARTS{"api_key", "secret", "password", "key", "token"};
constexpr std::string_view MASK_FAILED_LINE =
    "Failed to mask config.json sensitive keys. Original config file omitted for security.";

bool is_sensitive_key(const std::string& key) {
    // Unicode lower-casing: a key spelt with the Kelvin sign still contains "key".
    const std::string lower = QString::fromStdString(key).toLower().toStdString();
    return std::any_of(SENSITIVE_KEY_PARTS.begin(), SENSITIVE_KEY_PARTS.end(),
                       [&lower](std::string_view part) { return lower.find(part) != std::string::npos; });
}

// Unicode whitespace counts as blank too, so a value of only spaces stays visible instead of
// becoming "***".
bool is_blank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }

// `sensitive`: the value sits (possibly inside arrays) under a sensitive key.
json masked(const json& value, bool sensitive) {
    if (value.is_object()) {
        json out = json::object();
        // Sensitivity is decided afresh at each key, so an ordinary key nested inside a sensitive
        // object is judged by its own name.
        for (const auto& [key, member] : value.items()) out[key] = masked(member, is_sensitive_key(key));
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        // Array elements inherit the flag, so {"tokens": ["a", "b"]} becomes {"tokens": ["***",
        // "***"]}.
        for (const json& element : value) out.push_back(masked(element, sensitive));
        return out;
    }
    // Numbers, booleans and null are kept even under a sensitive key.
    if (!value.is_string()) return value;
    if (sensitive && !is_blank(value.get<std::string>())) return "***";
    // A held secret pasted into an ordinary setting (the key in a URL) is masked all the same.
    return mask_secrets(value.get<std::string>());
}

std::string local_time(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    std::array<char, 64> text{};
    // strftime returns 0 when the text does not fit in 64 bytes, which gives an empty string.
    return std::string(text.data(), std::strftime(text.data(), text.size(), format, &parts));
}

void write_text(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The stream is checked after close, so a failure while writing the last bytes out is reported
    // too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

std::string version_text() {
    const QVersionNumber qt = QLibraryInfo::version();
    // The Build line shows the date on which the package is made.
    return "Version: " + std::string(APP_VERSION) + "\n" + "Build: " + local_time("%Y-%m-%d") + "\n" +
           "Runtime: Qt " + std::to_string(qt.majorVersion()) + "." + std::to_string(qt.minorVersion()) + ", C++ " +
           std::to_string(__cplusplus) + "\n";
}

// Regular files of `folder` (and below it when `recursive`), sorted by path.
std::vector<fs::path> files_in(const fs::path& folder, bool recursive) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    auto collect = [&files](const fs::directory_entry& entry) {
        std::error_code ignored;
        // An entry whose type cannot be checked counts as not regular and is skipped, instead of
        // failing the listing.
        if (entry.is_regular_file(ignored)) files.push_back(entry.path());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) collect(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) collect(entry);
    }
    // Sorting gives the archive a fixed order, because directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

// The working files in the data folder, removed when the package is done or has failed.
struct WorkingFiles {
    explicit WorkingFiles(const fs::path& data_dir)
        : version(data_dir / "version.txt"),
          config_masked(data_dir / "config_masked.json"),
          config_failed(data_dir / "config_mask_failed.txt"),
          profiles(data_dir / "temp_profiles") {}
    ~WorkingFiles() {
        std::error_code ignored;
        // Removal uses an error code, so a file that was never created is not an error and cleanup
        // still finishes.
        for (const fs::path& file : {version, config_masked, config_failed}) fs::remove(file, ignored);
        fs::remove_all(profiles, ignored);
    }
    WorkingFiles(const WorkingFiles&) = delete;
    WorkingFiles& operator=(const WorkingFiles&) = delete;

    const fs::path version, config_masked, config_failed, profiles;
};

struct Member {
    std::string name;
    fs::path file;
};

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Files are read into memory first: logs keep growing while other threads write, and the
// archive then holds a consistent snapshot of each.
void write_zip(const fs::path& zip_path, const std::vector<Member>& members) {
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even if a file already exists at this path.
    zip_t* archive = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create " + zip_path.string() + ": " + zip_error_text(code));
    std::deque<std::string> contents;  // must outlive zip_close; a deque never moves them
    auto fail = [&](const std::string& what) {
        const std::string text = what + ": " + zip_strerror(archive);
        // Discarding frees the archive without writing anything, then the error is thrown to the
        // caller.
        zip_discard(archive);
        throw std::runtime_error(text);
    };
    for (const Member& member : members) {
        std::optional<std::string> bytes = read_bytes(member.file);
        if (!bytes) continue;  // gone meanwhile (a rotated log)
        const std::string& data = contents.emplace_back(std::move(*bytes));
        // The final 0 leaves ownership of the bytes with `contents`; libzip reads them only during
        // zip_close.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source) fail("cannot add " + member.name);
        // With ZIP_FL_OVERWRITE, a later member of the same name replaces an earlier one. Example:
        // two nested log files both named app.log leave only the later one in sorted order under
        // logs/app.log.
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // A source that zip_file_add did not take still belongs to this code and must be freed
            // here.
            zip_source_free(source);
            fail("cannot add " + member.name);
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) != 0)
            fail("cannot compress " + member.name);
    }
    if (zip_close(archive) != 0) fail("cannot write " + zip_path.string());
}

}  // namespace

json mask_dict_sensitive_keys(const json& value) { return masked(value, false); }

bool mask_and_write_json(const fs::path& src_path, const fs::path& dst_path) {
    try {
        std::ifstream in(src_path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open file");
        // ordered_json keeps the file's key order, and dump(4) writes it indented by four spaces.
        const std::string text = mask_dict_sensitive_keys(json::parse(in)).dump(4);
        try {
            write_text(dst_path, text);
        } catch (...) {
            std::error_code ignored;
            fs::remove(dst_path, ignored);  // a partial copy must not reach the archive
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        app_log().error("Failed to mask json file {}: {}", src_path.string(), e.what());
        // Open, parse and write failures all end here as one log line and false, and the caller
        // then leaves the file out.
        return false;
    }
}

fs::path support_package_destination() {
    const fs::path desktop = fs::path(QDir::homePath().toStdString()) / "Desktop";
    std::error_code ec;
    // Falls back to the working directory when there is no Desktop folder under the home folder.
    return fs::is_directory(desktop, ec) ? desktop : fs::current_path();
}

fs::path generate_support_package(const SupportPackageSources& sources, const fs::path& destination) {
    // The name carries the local date and time down to the second, so packages made in different
    // seconds do not overwrite each other.
    const fs::path zip_path = fs::absolute(destination / ("qvo_support_" + local_time("%Y%m%d_%H%M%S") + ".zip"));
    // Created before anything is written, so its destructor removes the working files on every way
    // out, including the throws below.
    const WorkingFiles work(sources.data_dir);
    write_text(work.version, version_text());
    std::vector<Member> members{{"version.txt", work.version}};

    const fs::path config = sources.data_dir / "config.json";
    if (fs::exists(config)) {
        // A configuration that cannot be masked is never copied; a note saying so goes into the
        // archive in its place.
        if (mask_and_write_json(config, work.config_masked)) {
            members.push_back({"config.json", work.config_masked});
        } else {
            try {
                write_text(work.config_failed, std::string(MASK_FAILED_LINE) + "\n");
                members.push_back({"config_mask_failed.txt", work.config_failed});
            } catch (const std::exception&) {
                // Neither the configuration nor the note: the rest is still worth sending.
            }
        }
    }

    const fs::path profiles = sources.data_dir / "profiles";
    if (fs::is_directory(profiles)) {
        fs::create_directories(work.profiles);
        for (const fs::path& profile : files_in(profiles, false)) {
            const std::string name = profile.filename().string();
            // Only top-level .json files are taken. A profile that fails to mask is left out, with
            // only the app log line to show for it.
            if (!name.ends_with(".json")) continue;
            if (mask_and_write_json(profile, work.profiles / name)) members.push_back({"profiles/" + name, work.profiles / name});
        }
    }

    // Log files go in unchanged, under their file name only, whatever subfolder they sit in.
    for (const fs::path& log : files_in(sources.logs_dir, true))
        members.push_back({"logs/" + log.filename().string(), log});

    // Failures here throw to the caller, and WorkingFiles still deletes the copies as the stack
    // unwinds.
    write_zip(zip_path, members);
    return zip_path;
}

}  // namespace qvo
