/*
 * Splits a group at short, narrow lines that head a longer body. Widths are compared with the
 * group's bounding width, segments start at each candidate title followed by a non-candidate, and
 * a segment whose title has enough body words after it is cut into title and body.
 */
#include "grammar/title_body_rule.h"

#include <algorithm>

#include "core/unicode_text.h"

namespace qvo {

TitleBodyRule::TitleBodyRule(std::string rule_name, Json rule_config)
    : GrammarRule(std::move(rule_name), std::move(rule_config)),
      title_max_ratio_(number_param("title_max_ratio", 0.6)),
      title_max_words_(number_param("title_max_words", 5)),
      body_min_words_(number_param("body_min_words", 6)) {}

ItemGroups TitleBodyRule::_apply_rule(const ItemGroup& group) {
    if (group.size() < 2) return {group};
    int left = group.front().x1, right = group.front().x2;
    for (const auto& item : group) left = std::min(left, item.x1), right = std::max(right, item.x2);
    const double group_width = right - left;
    // Guards the width ratio below against a zero-width group.
    if (group_width <= 0) return {group};

    ItemGroup sorted = in_vertical_order(group);
    const std::size_t n = sorted.size();
    std::vector<int> words(n);
    std::vector<char> candidate(n);
    for (std::size_t i = 0; i < n; ++i) {
        words[i] = word_count(sorted[i].text);
        candidate[i] = sorted[i].w() / group_width <= title_max_ratio_ && words[i] <= title_max_words_;
    }

    // Segments start at every title (a candidate followed by a non-candidate), except the first item.
    std::vector<std::size_t> starts{0};
    // The last item never starts a segment, since nothing follows it as body.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (candidate[i] && !candidate[i + 1]) starts.push_back(i);
    }
    starts.push_back(n);

    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // [begin, end) of each result group
    std::vector<std::size_t> marked;
    bool split_any = false;
    for (std::size_t s = 0; s + 1 < starts.size(); ++s) {
        const std::size_t begin = starts[s], end = starts[s + 1];
        int body_words = 0;
        for (std::size_t i = begin + 1; i < end; ++i) body_words += words[i];
        if (end - begin >= 2 && candidate[begin] && body_words >= body_min_words_) {
            split_any = true;
            pieces.emplace_back(begin, begin + 1);
            pieces.emplace_back(begin + 1, end);
            marked.push_back(begin);
            // A one-line body is locked too; a longer body stays free for later rules.
            if (end - begin == 2) marked.push_back(begin + 1);
        } else {
            pieces.emplace_back(begin, end);
        }
    }
    // With several segments the group comes back in pieces even if no title split off.
    if (!split_any && starts.size() <= 2) return {group};

    decide("SPLIT", "short_title_long_body");
    for (const std::size_t i : marked) lock(sorted[i], "SPLIT");
    ItemGroups out;
    for (const auto& [begin, end] : pieces) out.emplace_back(sorted.begin() + begin, sorted.begin() + end);
    return out;
}

}  // namespace qvo
