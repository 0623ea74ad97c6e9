#include "core/glossary.h"

#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/unicode_text.h"

namespace qvo {

namespace {

constexpr int kColumnWidth = 30;
constexpr std::size_t kRuleWidth = 65;

void ensure_object(Json& glossary) {
    if (!glossary.is_object()) glossary = Json::object();
}

// Python's ljust: padded with blanks to `width` code points, never cut.
std::string padded(const std::string& text) {
    const int length = char_count(text);
    return length >= kColumnWidth ? text : text + std::string(static_cast<std::size_t>(kColumnWidth - length), ' ');
}

std::string list_line(const std::string& source, const std::string& target) {
    return padded(source) + " | " + padded(target) + "\n";
}

// Each (source, target) of `pairs` set in the glossary, in order. The ordered object finds a
// key by walking all of them; an import of thousands of rows looks each up once through a
// hash index instead and appends without a second search.
template <typename Pairs, typename PairOf>
void upsert_all(Json& glossary, const Pairs& pairs, PairOf pair_of) {
    ensure_object(glossary);
    // Seen as the vector it is: the map's own operations search by key on every call.
    Json::object_t::Container& entries = glossary.get_ref<Json::object_t&>();
    // The index views the stored keys, which must not move afterwards.
    entries.reserve(entries.size() + static_cast<std::size_t>(std::distance(pairs.begin(), pairs.end())));
    std::unordered_map<std::string_view, std::size_t> index;
    index.reserve(entries.capacity());
    for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    for (const auto& pair : pairs) {
        const auto [source, target] = pair_of(pair);
        const auto found = index.find(source);
        if (found != index.end()) {
            entries[found->second].second = target;
            continue;
        }
        entries.emplace_back(std::string(source), target);
        index.emplace(entries.back().first, entries.size() - 1);
    }
}

}  // namespace

std::string glossary_target_text(const Json& target) {
    return target.is_string() ? target.get<std::string>() : target.dump();
}

bool set_glossary_entry(Json& glossary, std::string_view source, std::string_view target) {
    const std::string term = trimmed(source);
    const std::string translation = trimmed(target);
    if (term.empty() || translation.empty()) return false;
    ensure_object(glossary);
    glossary[term] = translation;
    return true;
}

bool remove_glossary_entry(Json& glossary, std::string_view source) {
    const std::string term = trimmed(source);
    if (term.empty() || !glossary.is_object()) return false;
    return glossary.erase(term) > 0;
}

void merge_glossary(Json& glossary, const std::vector<GlossaryPair>& pairs) {
    upsert_all(glossary, pairs, [](const GlossaryPair& p) {
        return std::pair<std::string_view, const std::string&>(p.source, p.target);
    });
}

void merge_glossary(Json& glossary, const Json& imported) {
    if (!imported.is_object()) return;
    upsert_all(glossary, imported.items(), [](const auto& item) {
        return std::pair<std::string_view, const Json&>(item.key(), item.value());
    });
}

std::string glossary_list_text(const Json& glossary, const GlossaryListTexts& texts) {
    if (!glossary.is_object() || glossary.empty()) return texts.empty_tip + "\n";
    std::string text = list_line(texts.source_header, texts.target_header);
    text += std::string(kRuleWidth, '-') + "\n";
    for (const auto& [source, target] : glossary.items())
        text += list_line(source, glossary_target_text(target));
    return text;
}

std::optional<std::string> glossary_term_of_line(const Json& glossary, std::string_view line) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos || !glossary.is_object()) return std::nullopt;
    std::string term = trimmed(line.substr(0, bar));
    if (term.empty() || !glossary.contains(term)) return std::nullopt;
    return term;
}

}  // namespace qvo
