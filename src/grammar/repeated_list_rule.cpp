/*
 * Splits a group in which most lines are list entries: each entry becomes its own locked group,
 * and the remaining lines stay together, unlocked, in one group.
 */
#include "grammar/repeated_list_rule.h"

#include <algorithm>

#include <fmt/format.h>

#include <QRegularExpression>

#include "core/unicode_text.h"

namespace qvo {

bool is_list_choice(const QString& text) {
    static const QRegularExpression number_entry =
        unicode_regex(QStringLiteral(R"(^\s*(?:[»>●\-*•]\s*)*\d+\s*[\.\):\]]\s+(.+)$|^\s*\[\d+\]\s+(.+)$)"));
    static const QRegularExpression letter_entry =
        unicode_regex(QStringLiteral(R"(^\s*[a-zA-Z]\s*[\.\):\]]\s+(.+)$|^\s*\[[a-zA-Z]\]\s+(.+)$)"));
    static const QRegularExpression bullet_entry =
        unicode_regex(QStringLiteral(R"(^\s*(?:[▶>•\-\*●★■◆»]\s*)+\s*(.+)$)"));
    return number_entry.match(text).hasMatch() || letter_entry.match(text).hasMatch() ||
           bullet_entry.match(text).hasMatch();
}

ItemGroups RepeatedListRule::_apply_rule(const ItemGroup& group) {
    if (group.size() < 2) return {group};
    std::vector<char> choice(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) choice[i] = is_list_choice(to_qstring(trimmed(group[i].text)));
    const auto matched = std::count(choice.begin(), choice.end(), 1);
    const double ratio = double(matched) / double(group.size());
    // At least 70 percent must match: 7 of 10 lines gives 0.70 and splits, 2 of 3 gives 0.67 and
    // keeps the group.
    if (ratio < 0.7) return {group};

    decide("SPLIT", fmt::format("repeated_list_detected_ratio_{:.2f}", ratio));
    ItemGroups out;
    ItemGroup rest;
    for (std::size_t i = 0; i < group.size(); ++i) {
        OcrItem item = group[i];
        if (!choice[i]) {
            rest.push_back(std::move(item));
            continue;
        }
        lock(item, "SPLIT");
        out.push_back({std::move(item)});
    }
    // All non-entry lines form one group wherever they sit between entries.
    if (!rest.empty()) out.push_back(std::move(rest));
    // Groups are ordered by their first item's y1; the leftover group's first item is its earliest
    // in input order, not necessarily its highest.
    std::stable_sort(out.begin(), out.end(), [](const ItemGroup& a, const ItemGroup& b) { return a.front().y1 < b.front().y1; });
    return out;
}

}  // namespace qvo
