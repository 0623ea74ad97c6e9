#pragma once
// Every translation the model produced, per language pair, in `translation_cache.db` and
// mirrored completely in memory: lookups during a cycle never touch the disk, writes go to
// both. Each database operation opens its own connection, so the GUI thread and the
// translation worker never share one. When the file cannot be used at start (locked beyond
// the time-out, not a database, no permission) the cache keeps working from memory for the
// run and never writes to that file.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace qvo {

class SqliteStatement;

using CachePair = std::pair<std::string, std::string>;     // (source, translation)
using LanguagePair = std::pair<std::string, std::string>;  // (source_lang, target_lang)

inline constexpr int CACHE_BUSY_TIMEOUT_MS = 5000;
inline constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

class TranslationCache {
public:
    TranslationCache(std::filesystem::path db_path, std::string source_lang, std::string target_lang,
                     int busy_timeout_ms = CACHE_BUSY_TIMEOUT_MS);

    // SHA-256 of "{source_lang}|{target_lang}|{matching form}" as 64 hex digits.
    static std::string cache_key(std::string_view source_lang, std::string_view target_lang, std::string_view source_text);

    void init_db();
    void load_cache_to_memory();
    void update_languages(const std::string& source_lang, const std::string& target_lang);

    std::optional<std::string> get_cache(std::string_view source_text) const;
    // A batch reads and writes under the pair it was asked in, even when the pair changes
    // while the model answers.
    std::optional<std::string> get_cache(std::string_view source_text, const LanguagePair& languages) const;
    void save_cache_batch(const std::vector<CachePair>& pairs);
    void save_cache_batch(const std::vector<CachePair>& pairs, const LanguagePair& languages);
    // Rows of the current pair whose source or translation contains `search` (ASCII letters
    // in any case), newest change first; at most `limit` of them.
    std::vector<CachePair> get_cached_entries(std::string_view search = {}, std::size_t limit = NO_LIMIT) const;
    // How many rows get_cached_entries would give without a limit.
    std::size_t count_cached_entries(std::string_view search = {}) const;
    void update_cache_entry(std::string_view source_text, const std::string& translated);
    void delete_cache_entry(std::string_view source_text);
    void clear_all_cache();

    // Why the database is not used this run; empty while it is.
    std::string db_error() const;
    LanguagePair languages() const;

private:
    using MirrorKey = std::tuple<std::string, std::string, std::string>;
    bool memory_only() const;
    void reload_mirror(const std::optional<LanguagePair>& languages);
    void read_mirror(std::map<MirrorKey, std::string>& valid, std::vector<std::string>& invalid_keys) const;
    std::vector<CachePair> memory_entries(std::string_view search) const;
    // Binds the current pair and the search text of a query built by search_sql.
    void bind_search(SqliteStatement& query, std::string_view search) const;

    const std::string db_path_;
    const int busy_timeout_ms_;
    // Held shared by a write from its memory change to its file change, alone by a reload.
    std::shared_mutex writes_gate_;
    mutable std::mutex mutex_;  // guards everything below
    std::string source_lang_;
    std::string target_lang_;
    std::map<MirrorKey, std::string> cache_dict_;
    std::string db_error_;
};

}  // namespace qvo
