/*
 * Builds the grammar rule objects for one pass. Each known rule name maps to a factory; its record
 * comes from the rule file's "rules" object when present, else from the built-in defaults, and
 * disabled rules are skipped before construction. The result is sorted by descending priority and
 * each rule gets the image size. A missing or unreadable file falls back to the defaults, while a
 * wrongly typed record throws out of the loader.
 */
#include "grammar/rule_loader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "core/paths.h"
#include "grammar/action_label_rule.h"
#include "grammar/description_tail_rule.h"
#include "grammar/dialogue_boundary_rule.h"
#include "grammar/dialogue_rule.h"
#include "grammar/repeated_list_rule.h"
#include "grammar/title_body_rule.h"
#include "grammar/vertical_menu_rule.h"
#include "log/log_utils.h"

namespace qvo {

namespace fs = std::filesystem;

namespace {

using RuleFactory = std::function<std::unique_ptr<GrammarRule>(std::string, Json)>;

template <class Rule>
RuleFactory factory() {
    // Erases the concrete type so that rule_factories can hold every rule in one list.
    return [](std::string name, Json config) { return std::make_unique<Rule>(std::move(name), std::move(config)); };
}

// Creation order, which also breaks ties of priority.
const std::vector<std::pair<std::string, RuleFactory>>& rule_factories() {
    // Every name here needs an entry in default_grammar_rules_config, since a name absent from the
    // file is looked up there with at().
    static const std::vector<std::pair<std::string, RuleFactory>> factories{
        {"DialogueRule", factory<DialogueRule>()},
        {"DialogueBoundaryRule", factory<DialogueBoundaryRule>()},
        {"TitleBodyRule", factory<TitleBodyRule>()},
        {"RepeatedListRule", factory<RepeatedListRule>()},
        {"VerticalMenuRule", factory<VerticalMenuRule>()},
        {"DescriptionTailRule", factory<DescriptionTailRule>()},
        {"ActionLabelRule", factory<ActionLabelRule>()},
    };
    return factories;
}

Json read_rules_member(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    // Any throw here is caught by file_rules_config, which logs it and falls back to the built-in
    // records.
    const Json content = Json::parse(buffer.str());
    if (!content.is_object()) throw std::runtime_error("the file does not hold a JSON object");
    const auto rules = content.find("rules");
    // A file without "rules" overrides nothing.
    if (rules == content.end()) return Json::object();
    if (!rules->is_object()) throw std::runtime_error("'rules' is not an object");
    return *rules;
}

// The file's rule records, or an empty mapping when there is no usable file.
Json file_rules_config(const fs::path& profiles_folder) {
    const fs::path file = find_grammar_rules_file(profiles_folder);
    if (file.empty()) return Json::object();
    try {
        return read_rules_member(file);
    } catch (const std::exception& e) {
        app_log().error("Failed to load grammar rules config: {}", e.what());
        return Json::object();
    }
}

}  // namespace

const Json& default_grammar_rules_config() {
    // With these records the run order is DialogueRule 100, TitleBodyRule 90, RepeatedListRule 85,
    // VerticalMenuRule 80, ActionLabelRule 70, DescriptionTailRule 60, with DialogueBoundaryRule
    // (95) disabled; ActionLabelRule runs first although it is created after DescriptionTailRule.
    static const Json defaults = Json::parse(R"({
  "DialogueRule": {"priority": 100, "enabled": true, "name_max_len": 15,
                   "name_indicators": [":", "【", "】", "[", "]"]},
  "DialogueBoundaryRule": {"priority": 95, "enabled": false, "speaker_threshold": 50, "speaker_max_words": 3,
                           "speaker_max_chars": 32, "min_speaker_count": 2, "require_body_after_marker": true,
                           "markers": [":", "：", "】", "]"], "exclude_prefixes": ["http", "https"],
                           "exclude_labels": ["Quest", "Objective", "Reward", "Tip", "Note", "Chapter", "Stage",
                                              "Mission", "Task", "Goal", "Target", "Location", "Item", "Skill",
                                              "Class", "System", "Warning"],
                           "position_hint": {"enabled": true, "preferred_y_min": 0.45, "preferred_y_max": 0.92,
                                             "soft_score_bonus": 15, "hard_reject_above_y": 0.15}},
  "TitleBodyRule": {"priority": 90, "enabled": true, "title_max_ratio": 0.6, "title_max_words": 5,
                    "body_min_words": 6},
  "RepeatedListRule": {"priority": 85, "enabled": true},
  "VerticalMenuRule": {"priority": 80, "enabled": true, "item_max_words": 3, "max_vertical_gap": 45},
  "DescriptionTailRule": {"priority": 60, "enabled": true, "max_tail_words": 3, "max_tail_gap": 20,
                          "max_tail_align": 15},
  "ActionLabelRule": {"priority": 70, "enabled": true,
                      "action_labels": ["ok", "cancel", "yes", "no", "close", "back", "retry", "accept", "decline",
                                        "continue", "exit", "craft", "trade", "buy", "sell", "confirm", "next"],
                      "max_words": 2}
})");
    return defaults;
}

fs::path find_grammar_rules_file(const fs::path& profiles_folder) {
    std::error_code ec;
    // The given folder wins over the working directory's; an empty folder is skipped, and a failed
    // existence check counts as absent.
    for (const fs::path& folder : {profiles_folder, fs::current_path(ec) / "profiles"}) {
        if (folder.empty()) continue;
        const fs::path file = folder / GRAMMAR_RULES_FILE;
        if (fs::exists(file, ec)) return file;
    }
    return {};
}

std::vector<std::unique_ptr<GrammarRule>> load_and_sort_grammar_rules(int image_height, int image_width,
                                                                      const fs::path& profiles_folder) {
    const Json from_file = file_rules_config(profiles_folder);
    const Json& defaults = default_grammar_rules_config();
    std::vector<std::unique_ptr<GrammarRule>> rules;
    for (const auto& [name, make] : rule_factories()) {
        // A rule named in the file takes that record whole, without the built-in members.
        const auto named = from_file.find(name);
        // A file entry {"priority": 10} for DialogueRule gets enabled true from the base default
        // and name_indicators from the constructor's fallback, not from the built-in record.
        const Json& record = named != from_file.end() ? *named : defaults.at(name);
        // A switched-off rule is left unread: a mistake in its other members must not stop the
        // rules that are on.
        if (record.is_object() && !bool_member(record, "enabled", true, name)) continue;
        auto rule = make(name, record);
        // Set after construction, so constructors see only the defaults 1080 and 1920.
        rule->image_height = image_height;
        rule->image_width = image_width;
        rules.push_back(std::move(rule));
    }
    // Two records both at priority 50 keep their factory order.
    std::stable_sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) { return a->priority > b->priority; });
    return rules;
}

std::vector<std::unique_ptr<GrammarRule>> load_and_sort_grammar_rules(int image_height, int image_width) {
    return load_and_sort_grammar_rules(image_height, image_width, profiles_dir());
}

}  // namespace qvo
