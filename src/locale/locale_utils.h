#pragma once
// The UI text catalogue (six UI languages, compiled into the program) and the names of the
// translation languages. Korean is the default and the fallback everywhere. Lookups never
// fail: a missing text shows its key, which makes gaps visible in the interface.

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qvo {

inline constexpr std::array<std::string_view, 6> UI_LANGS{"ko", "en", "ja", "zh", "zh-tw", "th"};

inline constexpr std::array<std::string_view, 25> SUPPORTED_TRANSLATION_LANGS{
    "en", "ko", "ja", "zh", "zh-tw", "ru", "th", "fr", "de", "es", "pt", "it", "nl",
    "pl", "cs", "hu", "ro", "tr", "sv", "no", "da", "fi", "vi", "id", "ms"};

// The text of `key` in `lang` (empty means ko); falls back to Korean, then to the key.
std::string tr(std::string_view key, std::string_view lang);

// Whether the catalogue of `lang` itself has `key` (no fallback), and its keys in order.
bool catalogue_has(std::string_view lang, std::string_view key);
std::vector<std::string> catalogue_keys(std::string_view lang);

// "English (en)" style name of a language code in a UI language (unknown UI languages use
// English; unknown codes give "XX (xx)").
std::string get_lang_display(std::string_view code, std::string_view ui_lang = "ko");

// The display names of all translation languages, in SUPPORTED_TRANSLATION_LANGS order.
std::vector<std::string> get_lang_values(std::string_view ui_lang);

// Display name (of any UI language) -> code, so a choice made in any list maps back.
const std::map<std::string, std::string, std::less<>>& LANG_DISPLAY_MAP();

// Font families to try, in order, for text of a UI language.
std::vector<std::string> get_font_family(std::string_view ui_lang);

// Looks codes up in the UI language currently shown; the control center switches it.
class LangDisplayProxy {
public:
    explicit LangDisplayProxy(std::string lang = "ko") : lang_(std::move(lang)) {}
    void set_lang(std::string_view lang);
    std::string lang() const;
    std::string operator[](std::string_view code) const;

private:
    mutable std::mutex mutex_;
    std::string lang_;
};

LangDisplayProxy& LANG_CODE_TO_DISPLAY();

}  // namespace qvo
