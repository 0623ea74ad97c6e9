#pragma once
// Blocks as the cycle hands them to the translator, numbered from 1 in the order given.

#include <string>
#include <vector>

#include "records/records.h"

namespace qvo::bench {

inline std::vector<TranslationBlock> blocks(const std::vector<std::string>& texts) {
    std::vector<TranslationBlock> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TranslationBlock b;
        b.block_id = static_cast<int>(i) + 1;
        b.source_text = texts[i];
        out.push_back(b);
    }
    return out;
}

}  // namespace qvo::bench
