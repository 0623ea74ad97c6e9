#pragma once
// What the cache tab asks of the translation cache the application owns. Every call comes
// on the GUI thread; database errors arrive as exceptions.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvo {

struct CacheDbPage {
    std::vector<std::pair<std::string, std::string>> rows;  // (stored source, translation), newest first
    std::size_t total = 0;                                  // all matching entries, beyond `rows` too
};

class CacheDbStore {
public:
    virtual ~CacheDbStore() = default;

    // Entries of the current language pair whose source or translation contains `search`
    // literally (every entry when empty); at most `limit` rows.
    virtual CacheDbPage search_cache(std::string_view search, std::size_t limit) = 0;
    virtual void update_cache_entry(std::string_view source, const std::string& translated) = 0;
    virtual void delete_cache_entry(std::string_view source) = 0;
    // Every entry of every language pair.
    virtual void clear_all_cache() = 0;
    // Why the cache keeps this run's entries in memory only; empty while the file is in use.
    virtual std::string cache_db_error() const = 0;
};

}  // namespace qvo
