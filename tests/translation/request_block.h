#pragma once
// A block as the cycle hands it to the translator: its id, its text and the key the cache
// and the current translations are matched on.

#include <string>
#include <utility>

#include "records/records.h"

namespace qvo::test {

inline TranslationBlock block(int id, std::string text, std::string match_key = {}) {
    TranslationBlock b;
    b.block_id = id;
    b.source_text = std::move(text);
    b.match_key = std::move(match_key);
    return b;
}

}  // namespace qvo::test
