#pragma once
// The glossary: fixed translations of source terms, kept in the configuration as a JSON
// object in the order the terms were first added. That order is the order of the list, of
// an export, of the prompt and of replacement, so replacing a term's target keeps its place.
// Terms that enter through here are trimmed and non-empty.
//
// Plain functions over the JSON object, so the tab, an import and the tests share one rule.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"

namespace qvo {

struct GlossaryPair {
    std::string source;
    std::string target;

    bool operator==(const GlossaryPair&) const = default;
};

// A target as text; a hand-edited configuration may hold another JSON value there.
std::string glossary_target_text(const Json& target);

// Adds the trimmed pair, or gives an existing term its new target in place. Nothing
// changes, and the result is false, when either term is empty after trimming.
bool set_glossary_entry(Json& glossary, std::string_view source, std::string_view target);

// Removes the trimmed term; false when it is empty or not in the glossary.
bool remove_glossary_entry(Json& glossary, std::string_view source);

// Existing terms take the pair's target in place; new terms are appended in the pairs'
// order (a source repeated among the pairs ends with its last target).
void merge_glossary(Json& glossary, const std::vector<GlossaryPair>& pairs);
// The same with the entries of another glossary object.
void merge_glossary(Json& glossary, const Json& imported);

// The catalogue texts the glossary list is made of, in the UI language.
struct GlossaryListTexts {
    std::string empty_tip;
    std::string source_header;
    std::string target_header;
};

// The list's text: the empty tip, or a header, a rule and one line per entry, each column
// padded to 30 characters (longer texts are not cut). Every line ends with a line feed.
std::string glossary_list_text(const Json& glossary, const GlossaryListTexts& texts);

// The glossary term named by one line of that list: the part before the first "|", when
// the glossary has it.
std::optional<std::string> glossary_term_of_line(const Json& glossary, std::string_view line);

}  // namespace qvo
