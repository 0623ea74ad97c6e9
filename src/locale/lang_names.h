#pragma once
#include <array>
#include <string_view>

namespace qvo {

struct LangNameRow {
    std::string_view code;
    std::array<std::string_view, 6> names;  // in UI_LANGS order
};

const std::array<LangNameRow, 25>& lang_name_rows();

}  // namespace qvo
