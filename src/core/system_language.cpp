/*
 * Turns a POSIX-style locale name into one of the supported UI language codes, and reads that name
 * from the environment variables in their order of precedence.
 */
#include "core/system_language.h"

#include "core/ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace qvo {

std::string ui_language_for_locale(std::string_view locale_name) {
    const std::string name = ascii_lower(locale_name);
    const std::string lang = name.substr(0, name.find('_'));
    if (lang == "zh") {
        // Any Chinese name that contains "tw" or "hk" anywhere, such as "zh_hk.utf-8", gets
        // traditional Chinese.
        return (name.find("tw") != std::string::npos || name.find("hk") != std::string::npos) ? "zh-tw" : "zh";
    }
    static constexpr std::array<std::string_view, 6> supported{"en", "th", "zh", "ko", "zh-tw", "ja"};
    return std::find(supported.begin(), supported.end(), lang) != supported.end() ? lang : "en";
}

std::string system_locale_name() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // The first non-empty variable wins; an empty value is skipped like a missing one.
        if (value && *value) return value;
    }
    return {};
}

}  // namespace qvo
