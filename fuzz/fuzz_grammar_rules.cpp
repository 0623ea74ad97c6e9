// The grammar rule file with arbitrary bytes, then a pass over a small screen with the rules
// it gives. A file that cannot be read counts as absent; a record with wrong member types
// aborts the pass with an exception (the cycle catches it). The pass never loses or invents
// recognised text.

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "grammar/grammar_pass.h"
#include "grammar/rule_loader.h"

namespace {

using qvo::fuzz::require;

qvo::OcrItem line(int id, const std::string& text, int x1, int y1, int x2, int y2) {
    qvo::OcrItem it = qvo::make_ocr_item(id, text, 0.9, {x1, y1, x2, y2});
    it.type = "TEXT";
    return it;
}

const qvo::ItemGroups& screen() {
    static const qvo::ItemGroups groups{
        {line(1, "Aria: The gate will not open", 300, 800, 900, 830),
         line(2, "unless we find the key first.", 300, 840, 880, 870)},
        {line(3, "Quest Log", 100, 100, 260, 130),
         line(4, "Find the old key hidden somewhere in the village ruins", 100, 140, 700, 170)},
        {line(5, "New Game", 100, 400, 240, 425), line(6, "Load Game", 100, 440, 250, 465),
         line(7, "Options", 100, 480, 220, 505), line(8, "Quit", 100, 520, 170, 545)},
        {line(9, "OK", 900, 600, 950, 625), line(10, "Cancel", 1000, 600, 1100, 625)},
    };
    return groups;
}

// Every non-blank character of the groups' texts, sorted: splitting and joining only move
// text between items.
std::string letters(const qvo::ItemGroups& groups) {
    std::string out;
    for (const auto& group : groups)
        for (const qvo::OcrItem& item : group)
            for (char c : item.text)
                if (c != ' ') out.push_back(c);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path profiles = qvo::fuzz::data_dir() / "profiles";
    static const bool made = std::filesystem::create_directories(profiles);
    (void)made;
    {
        std::ofstream out(profiles / qvo::GRAMMAR_RULES_FILE, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    try {
        const auto rules = qvo::load_and_sort_grammar_rules(1080, 1920, profiles);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            require(rules[i]->enabled, "a disabled rule was loaded");
            require(i == 0 || rules[i - 1]->priority >= rules[i]->priority, "rules out of priority order");
        }
        const qvo::ItemGroups out =
            qvo::apply_grammar_pass(screen(), 1080, 1920, {profiles, qvo::fuzz::data_dir() / "dumps"});
        require(letters(out) == letters(screen()), "the pass lost or invented text");
        for (const auto& group : out) require(!group.empty(), "the pass produced an empty group");
    } catch (const std::runtime_error&) {
        // A rule record with members of the wrong type: the pass is abandoned, as documented.
    }
    return 0;
}
