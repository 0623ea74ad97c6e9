#pragma once
// Text rules shared by the cache, the overlay's identity tracking and the cycle. Every
// subsystem that compares, caches or shows translations goes through these, so that a text
// gets the same key wherever it is looked at. All functions are pure and thread-safe; an
// absent text is passed as an empty string_view.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qvo {

class Config;

inline constexpr std::string_view LOADING_TEXT = "번역 중...";
inline constexpr std::string_view RETRANSLATING_TEXT = "재번역 중...";
inline constexpr std::string_view FAILED_TEXT = "번역 실패";
inline constexpr std::string_view SKIP_SENTINEL = "<SKIP>";

// Lower-cased, trimmed, white space folded, surrounding punctuation stripped.
std::string normalize_for_matching(std::string_view text);

// 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes (the text is not normalised here).
std::string get_text_hash(std::string_view normalized_text);

// The match key: a trailing ": E" style key label removed when the text talks about keys.
std::string clean_hotkeys(std::string_view text);

std::string get_loading_text(std::string_view ui_lang);
std::string get_retranslating_text(std::string_view ui_lang);
std::string get_failed_text(std::string_view ui_lang);

bool is_overlay_status_text(std::string_view text);
bool is_skip_translation(std::string_view text);
bool is_valid_translation(std::string_view candidate, std::string_view source_text = {});

// True when the recognised text is screen furniture that is never sent to the model.
// `config` may be null; it is consulted only for `skip_single_letter_hotkeys`.
bool should_skip_translation(std::string_view text, const Config* config = nullptr);

// The name of the rule that makes should_skip_translation true ("empty", "no_letter",
// "number_with_unit", "letter_number", "coordinates", "version", "status_word", "press_key",
// "hotkey_label", "single_letter", "bracket_label", "short_word"), or nothing.
std::optional<std::string_view> skip_rule(std::string_view text, const Config* config = nullptr);

}  // namespace qvo
