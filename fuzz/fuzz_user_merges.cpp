// Manual merge groups as they come back from a hand-edited file: one box signature per line,
// an empty line between groups. Whatever the signatures hold (matching ones, moved ones,
// edges anywhere in the integer range), grouping puts every line item in exactly one block
// and numbers the blocks from 1.

#include <set>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/defaults.h"
#include "fuzz_support.h"
#include "ocr/grouping.h"

namespace {

using qvo::fuzz::require;

const std::vector<qvo::OcrItem>& screen() {
    static const std::vector<qvo::OcrItem> items{
        qvo::make_ocr_item(1, "Potion of healing", 0.9, {100, 300, 400, 330}),
        qvo::make_ocr_item(2, "Restores fifty health points to one ally", 0.9, {100, 340, 700, 370}),
        qvo::make_ocr_item(3, "HP 120", 0.9, {1500, 140, 1620, 170}),
        qvo::make_ocr_item(4, "Cancel", 0.9, {900, 900, 1010, 930}),
        qvo::make_ocr_item(5, "The gate will not open unless we find the key", 0.9, {300, 700, 1200, 730}),
    };
    return items;
}

qvo::MergeGroups parse_groups(std::string_view text) {
    qvo::MergeGroups groups(1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.empty()) {
            groups.emplace_back();
        } else {
            groups.back().emplace_back(line);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return groups;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qvo::Config config{qvo::DEFAULTS()};
    const qvo::MergeGroups merges = parse_groups(qvo::fuzz::as_text(data, size));
    const auto blocks = qvo::make_blocks(screen(), 1080, config, 1, 1920, &merges);

    std::multiset<int> ids;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        require(blocks[i].block_id == static_cast<int>(i) + 1, "blocks not numbered from 1 in order");
        require(!blocks[i].items.empty(), "an empty block");
        for (const auto& item : blocks[i].items) ids.insert(item.id);
    }
    require(ids == std::multiset<int>{1, 2, 3, 4, 5}, "a line item was lost or placed twice");
    return 0;
}
