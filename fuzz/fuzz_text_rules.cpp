// Recognised text through the text rules shared by the cache, identity tracking and the
// cycle: keys are stable, hashes well formed, and surrounding white space never changes a
// decision.

#include <cctype>
#include <string>

#include "core/config.h"
#include "fuzz_support.h"
#include "translation/text_utils.h"

namespace {

using qvo::fuzz::require;

bool is_hex_digest(const std::string& hash) {
    if (hash.size() != 32) return false;
    for (char c : hash)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = qvo::fuzz::as_text(data, size);
    static const qvo::Config with_letters(qvo::Json{{"skip_single_letter_hotkeys", true}});

    const std::string key = qvo::normalize_for_matching(text);
    require(qvo::fuzz::is_valid_utf8(key), "matching key is not UTF-8");
    require(qvo::normalize_for_matching(key) == key, "normalising a key changes it");
    require(is_hex_digest(qvo::get_text_hash(key)), "hash is not 32 lower-case hex digits");
    require(qvo::fuzz::is_valid_utf8(qvo::clean_hotkeys(text)), "match key is not UTF-8");

    const std::string padded = " \t" + std::string(text) + "\n ";
    require(qvo::normalize_for_matching(padded) == key, "surrounding blanks change the key");
    require(qvo::should_skip_translation(padded) == qvo::should_skip_translation(text), "blanks change the filter");
    require(qvo::should_skip_translation(padded, &with_letters) == qvo::should_skip_translation(text, &with_letters),
            "blanks change the filter");
    if (!text.empty())
        require(qvo::is_valid_translation(padded) == qvo::is_valid_translation(text), "blanks change validity");
    if (qvo::is_valid_translation(text)) require(!qvo::is_overlay_status_text(text), "a status text counts as valid");
    return 0;
}
