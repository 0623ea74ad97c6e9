#pragma once
#include <string>

#include "records/records.h"

namespace qvo::test {

// A block as grouping hands it over: only its text and box matter to the overlay model.
inline TranslationBlock block(const std::string& text, const std::array<double, 4>& box) {
    TranslationBlock b;
    b.source_text = text;
    b.bbox = box;
    b.kind = "single";
    return b;
}

}  // namespace qvo::test
