#pragma once
// Catalogue texts carry named placeholders ("Allowed Zone {count}"); every place that shows
// one fills it the same way.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvo {

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// Fills "{name}" placeholders of `text` ("{{" and "}}" stand for braces). Throws
// std::runtime_error naming the fault when a placeholder has no value or a brace is unpaired.
std::string fill_named(std::string_view text, const NamedValues& values);

}  // namespace qvo
