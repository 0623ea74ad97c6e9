#pragma once
// The family the overlay really draws with. The configured or preferred family may not be
// installed (the defaults name Windows fonts), and an installed one may lack the script of
// the translations (a CJK family has no Thai). Then a family that has the glyphs is used,
// so the overlay never draws boxes. Resolve once per redraw and give the same name to the
// metrics and the painter, so measured and painted text agree.

#include <string>
#include <string_view>

namespace qvo {

class Config;

// A family that has the glyphs of `target_lang` (a translation language code): `preferred`
// when installed and covering that script, otherwise the Noto Sans CJK family of the UI
// language or any other installed one that covers it, otherwise the family Qt itself falls
// back to for that script, otherwise the application font's family.
std::string resolve_installed_family(std::string_view preferred, std::string_view ui_lang,
                                     std::string_view target_lang = "en");

// resolve_installed_family of the configuration's overlay font family and target language.
std::string resolve_overlay_font_family(const Config& config);

}  // namespace qvo
