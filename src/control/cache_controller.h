#pragma once
// The cache tab's view of the translator's cache. GUI thread; database errors arrive as
// exceptions, which the tab reports.

#include "control/cache_db_store.h"
#include "translation/llm_translator.h"

namespace qvo {

class CacheController final : public CacheDbStore {
public:
    explicit CacheController(LlmTranslator& translator) : translator_(translator) {}

    CacheDbPage search_cache(std::string_view search, std::size_t limit) override {
        return {translator_.get_cached_entries(search, limit), translator_.count_cached_entries(search)};
    }
    void update_cache_entry(std::string_view source, const std::string& translated) override {
        translator_.update_cache_entry(source, translated);
    }
    void delete_cache_entry(std::string_view source) override { translator_.delete_cache_entry(source); }
    void clear_all_cache() override { translator_.clear_all_cache(); }
    std::string cache_db_error() const override { return translator_.cache_db_error(); }

private:
    LlmTranslator& translator_;
};

}  // namespace qvo
