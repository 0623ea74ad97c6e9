#pragma once
// Screens and a grouping stage for the parameter-search tests: the real grouping, counted,
// with the four searched settings of every call recorded.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config.h"
#include "editor/model/parameter_solver.h"
#include "ocr/box_signature.h"
#include "ocr/grouping.h"

namespace qvo::test {

class RecordingGrouping final : public GroupingStage {
public:
    std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int frame_height,
                                              const Config& config, int start_id, int frame_width,
                                              const MergeGroups* user_merges) override {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back({static_cast<int>(config.get_int("group_max_x_diff", -1)),
                              static_cast<int>(config.get_int("group_max_y_gap", -1)),
                              config.get_double("group_y_gap_ratio", -1), static_cast<int>(config.get_int("center_diff_tolerance", -1))});
            if (calls_.size() == fail_at_call) throw std::runtime_error("grouping failed");
        }
        return qvo::make_blocks(items, frame_height, config, start_id, frame_width, user_merges);
    }

    std::vector<GroupingCandidate> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t call_count() const { return calls().size(); }

    std::size_t fail_at_call = 0;  // 1-based; 0 never fails

private:
    mutable std::mutex mutex_;
    std::vector<GroupingCandidate> calls_;
};

constexpr int kHeight = 1080;
constexpr int kWidth = 1920;

inline OcrItem item(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    return make_ocr_item(id, text, 0.9, {x1, y1, x2, y2});
}

inline std::string sig(const OcrItem& it) { return get_box_signature(it); }

// Interface words stacked at the right edge; interface lines never chain into paragraphs.
inline std::vector<OcrItem> menu(int first_id) {
    std::vector<OcrItem> out;
    const char* words[] = {"Options", "Save", "Load", "Quit"};
    for (int i = 0; i < 4; ++i) out.push_back(item(first_id + i, words[i], 1600, 700 + 40 * i, 1700, 724 + 40 * i));
    return out;
}

// Two 20-pixel lines of seven words, same left edge and width, `gap` pixels apart
// vertically. At gap 0 every searched candidate chains them into one block.
inline std::vector<OcrItem> paragraph_pair(int first_id, int x, int y, int gap, int width = 600) {
    return {item(first_id, "The old keeper waits by the gate", x, y, x + width, y + 20),
            item(first_id + 1, "and he says the river will rise", x, y + 20 + gap, x + width, y + 40 + gap)};
}

template <class... Parts>
std::vector<OcrItem> screen(const Parts&... parts) {
    std::vector<OcrItem> out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

}  // namespace qvo::test
