#pragma once
// One translation the overlay shows, kept across cycles under a lasting block_id.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/model/box_geometry.h"
#include "records/records.h"

namespace qvo {

enum class TranslationState { Absent, Ready, Stale, Translating };

// "READY", "STALE", "TRANSLATING", or empty for an absent state.
std::string_view translation_state_name(TranslationState state);

struct ActiveItem {
    int block_id = 0;
    BoxF bbox{};
    std::string source_text;
    std::string normalized_text;
    std::string match_key;
    std::string text_hash;
    std::vector<OcrItem> items;
    std::string translated_text;
    TranslationState translation_state = TranslationState::Absent;
    // translated_text is the model's, still being written (shown without refitting its box).
    bool streaming = false;
    std::optional<double> latch_until;
    std::optional<double> stale_since;
    std::string fallback_translated_text;
    std::string sim_match_key;
    int sim_match_count = 0;
    std::string kind;
    std::vector<cv::Point2f> tracking_points;  // empty when the block had none
    bool frozen = false;
    std::optional<double> expire_at;
    double last_seen = 0.0;
    int miss_count = 0;

    // The key identity decisions compare: match_key, or the hotkey-cleaned normalised text
    // for items made before match keys existed.
    std::string key() const;
};

}  // namespace qvo
