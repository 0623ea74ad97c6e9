#pragma once
// The family the overlay really draws with. The configured or preferred family may not be
// installed (the defaults name Windows fonts); then a CJK family that has the glyphs of the
// translations is used, else the application's default. Resolve once per redraw and give
// the same name to the metrics and the painter, so measured and painted text agree.

#include <string>
#include <string_view>

namespace qvo {

class Config;

// `preferred` when installed, otherwise the Noto Sans CJK family of the UI language, any
// other installed Noto Sans CJK family, or the application font's family.
std::string resolve_installed_family(std::string_view preferred, std::string_view ui_lang);

// resolve_installed_family of the configuration's overlay font family.
std::string resolve_overlay_font_family(const Config& config);

}  // namespace qvo
