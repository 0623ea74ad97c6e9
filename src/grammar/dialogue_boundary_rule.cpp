/*
 * Sorts each group top to bottom, scores every unlocked item as a possible speaker line, and cuts
 * the group at each item that reaches the threshold when there are enough of them. The score adds
 * points for a marker, a bracketed name, a short name that is not an excluded label, a body after
 * the marker, and the vertical position. URL-like prefixes, clock times, excluded or long names,
 * and lines high on the frame rule the item out.
 */
#include "grammar/dialogue_boundary_rule.h"

#include <optional>

#include <QRegularExpression>

#include "core/unicode_text.h"

namespace qvo {

namespace {

constexpr double REJECTED = -100;

std::vector<QString> to_qstrings(const std::vector<std::string>& texts, bool lower = false) {
    std::vector<QString> out;
    for (const auto& text : texts) out.push_back(to_qstring(lower ? to_lower(text) : text));
    return out;
}

QString strip_brackets(QString name) {
    // Only leading and trailing brackets are stripped, so "【system】" compares as "system".
    static const QString brackets = QStringLiteral("【】[]");
    while (!name.isEmpty() && brackets.contains(name.front())) name.remove(0, 1);
    while (!name.isEmpty() && brackets.contains(name.back())) name.chop(1);
    return name;
}

}  // namespace

DialogueBoundaryRule::DialogueBoundaryRule(std::string rule_name, Json rule_config)
    : WholeListRule(std::move(rule_name), std::move(rule_config)),
      speaker_threshold_(number_param("speaker_threshold", 50)),
      speaker_max_words_(number_param("speaker_max_words", 3)),
      speaker_max_chars_(number_param("speaker_max_chars", 32)),
      min_speaker_count_(number_param("min_speaker_count", 2)),
      require_body_after_marker_(bool_param("require_body_after_marker", true)),
      markers_(to_qstrings(strings_param("markers", {":", "：", "】", "]"}))),
      exclude_prefixes_(to_qstrings(strings_param("exclude_prefixes", {"http", "https"}))),
      exclude_labels_(to_qstrings(strings_param("exclude_labels", {"Quest", "Objective", "Reward", "Tip", "Note",
                                                                   "Chapter", "Stage", "Mission", "Task", "Goal",
                                                                   "Target", "Location", "Item", "Skill", "Class",
                                                                   "System", "Warning"}),
                                  true)) {
    const Json hint = object_param("position_hint");
    const std::string owner = name + ".position_hint";
    position_hint_.enabled = bool_member(hint, "enabled", true, owner);
    position_hint_.preferred_y_min = number_member(hint, "preferred_y_min", 0.45, owner);
    position_hint_.preferred_y_max = number_member(hint, "preferred_y_max", 0.92, owner);
    position_hint_.soft_score_bonus = number_member(hint, "soft_score_bonus", 15, owner);
    position_hint_.hard_reject_above_y = number_member(hint, "hard_reject_above_y", 0.15, owner);
}

bool DialogueBoundaryRule::is_excluded_label(const QString& name) const {
    for (const auto& label : exclude_labels_) {
        // Labels match whole words at either end: "quest giver" starts with "quest " and is
        // excluded.
        if (name == label || name.startsWith(label + u' ') || name.endsWith(u' ' + label)) return true;
    }
    return false;
}

std::optional<double> DialogueBoundaryRule::position_score(const OcrItem& item) const {
    if (!position_hint_.enabled) return 0;
    // With no frame height, the item counts as mid-frame, 0.5.
    const double rel = image_height > 0 ? double(item.y1) / image_height : 0.5;
    if (rel < position_hint_.hard_reject_above_y) return std::nullopt;
    if (rel >= position_hint_.preferred_y_min && rel <= position_hint_.preferred_y_max) {
        return position_hint_.soft_score_bonus;
    }
    // Below the hard limit but outside the preferred band, for example at 0.3 of the height, gives
    // 10 points.
    return 10;
}

double DialogueBoundaryRule::speaker_score(const OcrItem& item) const {
    static const QRegularExpression clock_time = unicode_regex(QStringLiteral(R"(\b\d{1,2}[:：]\d{2}\b)"));
    const std::string trimmed_text = trimmed(item.text);
    if (trimmed_text.empty()) return 0;
    const QString text = to_qstring(trimmed_text);
    const QString lower = to_qstring(to_lower(trimmed_text));
    for (const auto& prefix : exclude_prefixes_) {
        if (lower.startsWith(prefix)) return REJECTED;
    }
    // A time such as "12:30" would otherwise read as speaker "12" before the colon marker.
    if (clock_time.match(text).hasMatch()) return REJECTED;

    // The marker that occurs first; at equal positions the one listed first.
    qsizetype at = -1;
    const QString* marker = nullptr;
    for (const auto& m : markers_) {
        const qsizetype pos = m.isEmpty() ? -1 : text.indexOf(m);
        if (pos >= 0 && (at < 0 || pos < at)) at = pos, marker = &m;
    }
    if (!marker) return 0;

    // With the defaults, "Alice: hello there" at 0.6 of the frame height scores 20 for the marker,
    // 10 for the short name, 20 for the body and 15 for the position, 65 in all, above the
    // threshold of 50.
    double score = 20;
    if ((*marker == u"】" && text.startsWith(u"【")) || (*marker == u"]" && text.startsWith(u'['))) score += 15;

    const std::string name = trimmed(text.left(at).toStdString());
    // The body starts after the whole marker, so a multi-character marker is skipped fully.
    const std::string body = trimmed(text.mid(at + marker->size()).toStdString());
    if (is_excluded_label(strip_brackets(to_qstring(to_lower(name))))) return REJECTED;
    if (word_count(name) > speaker_max_words_ || char_count(name) > speaker_max_chars_) return REJECTED;
    score += 10;
    if (require_body_after_marker_) {
        if (word_count(body) < 1) return REJECTED;
        score += 20;
    } else {
        score += 10;
    }
    const auto position = position_score(item);
    return position ? score + *position : REJECTED;
}

void DialogueBoundaryRule::cut_by_speakers(const ItemGroup& group, ItemGroups& out) {
    if (group.size() < 2) {
        out.push_back(group);
        return;
    }
    ItemGroup sorted = in_vertical_order(group);
    std::vector<std::size_t> speakers;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Items that is_locked reports are never treated as speakers.
        if (!is_locked(sorted[i]) && speaker_score(sorted[i]) >= speaker_threshold_) speakers.push_back(i);
    }
    // A rule file may ask for no speakers at all; with none found there is still nothing to cut at.
    if (speakers.empty() || double(speakers.size()) < min_speaker_count_) {
        // An uncut group is passed on in its original order; only cut groups come out sorted.
        out.push_back(group);
        return;
    }
    decide("SPLIT", "dialogue_boundary_detected");
    for (auto& item : sorted) {
        lock(item, "SPLIT");
        item._grammar_resolved = true;
    }
    // Lines above the first speaker stay together as a group of their own, and the end index
    // closes the last cut: five items with speakers at 1 and 3 give the bounds 0, 1, 3, 5 and the
    // groups [0], [1, 2], [3, 4].
    if (speakers.front() != 0) speakers.insert(speakers.begin(), 0);
    speakers.push_back(sorted.size());
    for (std::size_t s = 0; s + 1 < speakers.size(); ++s) {
        out.emplace_back(sorted.begin() + speakers[s], sorted.begin() + speakers[s + 1]);
    }
}

ItemGroups DialogueBoundaryRule::apply_all(const ItemGroups& groups) {
    if (!enabled || groups.empty()) return groups;
    ItemGroups out;
    // Each input group gives one or more output groups, in input order.
    for (const auto& group : groups) cut_by_speakers(group, out);
    return out;
}

}  // namespace qvo
