// A glossary CSV file of arbitrary bytes: the import either refuses it with its own error or
// yields only trimmed, non-empty pairs that are no header; merging them is idempotent; and
// exporting the glossary and importing the export gives the same glossary in the same order.

#include <string>

#include "core/glossary.h"
#include "core/glossary_csv.h"
#include "core/unicode_text.h"
#include "fuzz_support.h"

namespace {

using qvo::fuzz::require;

void require_clean_term(const std::string& term) {
    require(!term.empty(), "an empty term was imported");
    require(qvo::trimmed(term) == term, "an untrimmed term was imported");
    require(qvo::fuzz::is_valid_utf8(term), "a term is not UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvo::Json imported;
    try {
        imported = qvo::parse_glossary_csv(qvo::fuzz::as_text(data, size));
    } catch (const qvo::GlossaryCsvError&) {
        return 0;
    }
    require(imported.is_object(), "the import is no object");
    for (const auto& [source, target] : imported.items()) {
        require(target.is_string(), "a target is no text");
        require_clean_term(source);
        require_clean_term(target.get<std::string>());
        require(!qvo::is_repeated_glossary_header(source, target.get<std::string>()), "a header row was imported");
    }

    qvo::Json glossary = qvo::Json::object();
    qvo::merge_glossary(glossary, imported);
    require(glossary == imported, "merging into an empty glossary changed it");
    qvo::merge_glossary(glossary, imported);
    require(glossary == imported, "merging twice changed the glossary");

    const qvo::Json again = qvo::parse_glossary_csv(qvo::glossary_csv_text(glossary));
    require(again == glossary, "export then import changed the glossary");
    return 0;
}
