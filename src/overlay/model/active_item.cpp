/*
 * Gives translation states their log names and an item its identity key.
 */
#include "overlay/model/active_item.h"

#include "translation/text_utils.h"

namespace qvo {

std::string_view translation_state_name(TranslationState state) {
    switch (state) {
        case TranslationState::Ready: return "READY";
        case TranslationState::Stale: return "STALE";
        case TranslationState::Translating: return "TRANSLATING";
        case TranslationState::Absent: break;
    }
    // Absent, and any value outside the enum, ends with an empty name.
    return "";
}

std::string ActiveItem::key() const {
    return match_key.empty() ? clean_hotkeys(normalized_text) : match_key;
}

}  // namespace qvo
