#pragma once
// Translations read off the model's answer while it is still being written, so a player
// sees a block's text appear as its tokens arrive. Only what the answer already says is
// reported; the finished answer goes through the full reading (recovery, confidences) as
// before, and that result is the one that stays.

#include <string>
#include <string_view>
#include <vector>

namespace qvo {

struct StreamedText {
    int block_id = 0;
    std::string text;       // decoded; the last one may be cut short
    bool complete = false;  // its object is closed
    bool operator==(const StreamedText&) const = default;
};

// The translations of `answer`, a prefix of a JSON array of objects with a "block_id" (or
// "id") and a text under one of `text_keys`, in answer order: every object so far, and the
// one being written once its id is known and its text has begun. Prose or a code fence
// before the array is passed over.
std::vector<StreamedText> streamed_translations(std::string_view answer, const std::vector<std::string>& text_keys);

}  // namespace qvo
