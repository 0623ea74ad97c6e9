#pragma once
// The overlay's active items and the decisions that keep a block's identity across cycles.
// Matching runs on the cycle's worker thread while render, cleanup and window tracking run
// on the GUI thread; every access goes through one lock, so neither side sees a half-updated
// sequence or overwrites the other's changes.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "overlay/model/active_item.h"
#include "overlay/model/clock.h"
#include "records/records.h"

namespace qvo {

class Config;

class OverlayModel {
public:
    explicit OverlayModel(const Config& config, const Clock& clock = system_clock());

    OverlayModel(const OverlayModel&) = delete;
    OverlayModel& operator=(const OverlayModel&) = delete;

    // Gives every block with text its lasting block_id (taking over an item's id when the
    // block is that item seen again) and removes items a different text now covers.
    // Returns the kept blocks in input order and the next id counter.
    std::pair<std::vector<TranslationBlock>, int> match_and_assign_ids(std::vector<TranslationBlock> blocks,
                                                                        int next_id);

    // Brings the items up to date with this cycle's blocks and the translations known so
    // far; unseen items start or finish their retention.
    void render_translations(const std::vector<TranslationBlock>& blocks, const TranslationMap& translations);

    // Ends run-out latches and removes expired items. True when the items changed (the
    // caller redraws).
    bool periodic_cleanup();

    // A copy of the items, in creation order.
    std::vector<ActiveItem> active_items() const;
    // Whether anything is shown, without copying the items (asked on every tracking tick).
    bool empty() const;
    // Runs `change` on the items under the lock (translations arriving, window tracking).
    void update_items(const std::function<void(std::vector<ActiveItem>&)>& change);
    void clear_active_items();

private:
    // Read once per call, so a settings change applies from the next call on.
    struct Settings {
        bool use_similar_correction = true;
        bool latching = true;
        int latch_min_chars = 12;
        double latch_similarity = 0.8;
        int latch_timeout_ms = 3000;
        double retention = 2.5;
        std::string loading_text;
    };
    Settings read_settings() const;
    void apply_block(const TranslationBlock& block, const TranslationMap& translations, const Settings& settings,
                     double now);
    void update_item(ActiveItem& item, const TranslationBlock& block, const Settings& settings, double now) const;
    static bool should_latch(const Settings& s, const std::string& old_source, const std::string& new_source);
    void apply_retention(const std::set<int>& matched_ids, double retention, double now);

    const Config& config_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<ActiveItem> items_;
};

}  // namespace qvo
