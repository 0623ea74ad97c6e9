#pragma once
#include <string>
#include <string_view>

namespace qvo {

// The UI language for a locale name such as "ko_KR.UTF-8": one of en, th, zh, ko, zh-tw, ja,
// and "en" for anything else.
std::string ui_language_for_locale(std::string_view locale_name);

// The operating system's default locale name (LC_ALL, LC_MESSAGES, LANG), empty if none.
std::string system_locale_name();

inline std::string system_ui_language() { return ui_language_for_locale(system_locale_name()); }

}  // namespace qvo
