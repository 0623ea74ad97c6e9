/*
 * Turns OCR fragments into numbered translation blocks. make_blocks reads a GroupingParams from
 * the configuration, drops items in enabled edge bands, joins fragments that share a line with
 * same_line_merge, tags each joined line UI or TEXT, and sorts the lines by top edge, then left
 * edge. The user's merge groups claim lines first, recorded in a shared set of used ids, and
 * chain_paragraphs turns every remaining line into a downward chain scored by
 * calculate_merge_score. An optional grammar pass may rewrite the groups before number_blocks
 * orders them by their top-left corner and assigns consecutive ids from start_id.
 */
#include "ocr/grouping.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "core/config.h"
#include "core/unicode_text.h"
#include "log/log_utils.h"
#include "ocr/box_signature.h"
#include "ocr/ocr_text.h"

namespace qvo {

namespace {

// Divides the smaller by the larger, so the result lies in [0, 1] for non-negative inputs: heights
// 10 and 20 give 0.5, as do 20 and 10.
double ratio_of(double a, double b) {
    const double hi = std::max(a, b);
    // Two degenerate boxes are alike; nothing to penalise.
    return hi > 0 ? std::min(a, b) / hi : 1.0;
}

// Joins a fragment onto the right of a line: the texts with one space between them, the union of
// both boxes and the mean score. The mean uses the running value, so earlier fragments weigh less:
// scores 0.9, 0.7 and 0.5 absorbed in turn give (0.8 + 0.5) / 2 = 0.65. The word count is
// recounted from the joined text rather than summed.
OcrItem absorb(const OcrItem& running, const OcrItem& fragment) {
    OcrItem merged = running;
    merged.text = running.text + " " + fragment.text;
    merged.set_box(std::min(running.x1, fragment.x1), std::min(running.y1, fragment.y1),
                   std::max(running.x2, fragment.x2), std::max(running.y2, fragment.y2));
    merged.score = (running.score + fragment.score) / 2.0;
    merged.word_count = word_count(merged.text);
    return merged;
}

// Removes every item that reaches into an enabled band. The top and left tests use the item's near
// edge and the bottom and right tests its far edge, so an item that only partly enters a band is
// still dropped: with height 1000 and top ratio 0.08, any item whose y1 is below 80 goes.
void drop_edge_items(std::vector<OcrItem>& items, int height, int width, const GroupingParams& p) {
    const double h = height, w = width;
    std::erase_if(items, [&](const OcrItem& it) {
        return (p.top_edge_exclusion_enabled && it.y1 < h * p.top_edge_exclusion_ratio) ||
               (p.bottom_edge_exclusion_enabled && it.y2 > h * (1.0 - p.bottom_edge_exclusion_ratio)) ||
               (p.left_edge_exclusion_enabled && it.x1 < w * p.left_edge_exclusion_ratio) ||
               (p.right_edge_exclusion_enabled && it.x2 > w * (1.0 - p.right_edge_exclusion_ratio));
    });
}

// Sorts lines into reading order. Items with equal y1 and x1 compare as equivalent, so the stable
// sort that uses this keeps their input order.
bool by_y1_then_x1(const OcrItem& a, const OcrItem& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; }

// True when the lowercased text begins with a status word and what follows, after trimming, is
// nothing, a colon, a plus or a digit: "hp: 40", "level 3" and "gold" qualify, "scoreboard" does
// not. Every word is tried, so "lvl2" matches through "lvl".
bool starts_with_status_word(const std::string& lower) {
    static constexpr std::array<std::string_view, 10> words{"hp", "xp", "level", "lvl", "mp", "gold", "atk", "def", "score",
                                                    "wave"};
    for (const auto& word : words) {
        if (!lower.starts_with(word)) continue;
        const std::u32string rest = code_points(trimmed(std::string_view(lower).substr(word.size())));
        if (rest.empty() || rest[0] == U':' || rest[0] == U'+' || is_digit(rest[0])) return true;
    }
    return false;
}

// Only an exact match of the whole lowercased text counts, so "next page" and "yes!" are not
// button words.
bool is_button_word(const std::string& lower) {
    static constexpr std::array<std::string_view, 24> words{
        "options", "cancel", "accept", "retry",    "start", "next",  "restart", "exit",
        "load",    "confirm", "no",    "apply",    "quit",  "back",  "resume",  "settings",
        "play",    "menu",   "close",  "select",   "save",  "continue", "decline", "yes"};
    return std::find(words.begin(), words.end(), lower) != words.end();
}

// Accepts only a signature of exactly five underscore-separated parts and returns the last four as
// integers; the first part is not checked. Each number may carry one leading plus sign and must be
// consumed entirely, so "a_1_2_3_4" gives {1, 2, 3, 4}, while "a_1_2_3", "a_1_2_3_4_5" and
// "a_1_x_3_4" give nullopt.
std::optional<std::array<int, 4>> parse_signature_box(const std::string& signature) {
    std::array<std::string_view, 5> parts;
    std::size_t count = 0, start = 0;
    const std::string_view sv(signature);
    while (true) {
        const auto end = sv.find('_', start);
        // Stops as soon as a sixth part would be stored, which also keeps every write inside the
        // array.
        if (count == parts.size()) return std::nullopt;
        parts[count++] = sv.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count != 5) return std::nullopt;
    std::array<int, 4> box{};
    for (std::size_t i = 0; i < 4; ++i) {
        std::string_view part = parts[i + 1];
        if (!part.empty() && part.front() == '+') part.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), box[i]);
        if (ec != std::errc() || ptr != part.data() + part.size() || part.empty()) return std::nullopt;
    }
    return box;
}

// The unused line item that overlaps the stored rectangle most (at least 0.35 of the smaller
// area), for a signature whose text no longer matches exactly. Signatures may be edited by
// hand, so their edges lie anywhere in the int range: differences are taken in 64 bits.
const OcrItem* find_by_position(const std::vector<OcrItem>& lines, const std::unordered_set<int>& used,
                                const std::array<int, 4>& signature_rect) {
    const std::array<std::int64_t, 4> rect{signature_rect[0], signature_rect[1], signature_rect[2], signature_rect[3]};
    const double rect_area = double(rect[2] - rect[0]) * double(rect[3] - rect[1]);
    const OcrItem* best = nullptr;
    double best_overlap = -1.0;
    for (const auto& line : lines) {
        if (used.count(line.id)) continue;
        const std::int64_t iw = std::min<std::int64_t>(line.x2, rect[2]) - std::max<std::int64_t>(line.x1, rect[0]);
        const std::int64_t ih = std::min<std::int64_t>(line.y2, rect[3]) - std::max<std::int64_t>(line.y1, rect[1]);
        if (iw <= 0 || ih <= 0) continue;
        // Measured against the smaller of the two areas, so a small line wholly inside a large
        // stored rectangle scores 1.0: a 100x20 line inside a 400x100 rectangle gives 2000 / 2000.
        const double smaller = std::min(rect_area, double(line.w()) * line.h());
        if (smaller <= 0) continue;
        const double overlap = double(iw) * double(ih) / smaller;
        // Only a strictly greater overlap replaces the best, so on a tie the earlier line in
        // `lines` wins.
        if (overlap > best_overlap) {
            best_overlap = overlap;
            best = &line;
        }
    }
    return best_overlap >= 0.35 ? best : nullptr;
}

// Greedy downward chaining. Each line not yet used starts a group. A scan over all lines then
// appends any untaken line lying strictly below the group's last line whose score against that
// line reaches the threshold, and the appended line becomes the new last. A candidate is therefore
// judged only against the chain's tail. Every line, UI or not, ends up in some group, possibly on
// its own, and all lines are added to `used` at the end.
void chain_paragraphs(const std::vector<OcrItem>& lines, const GroupingParams& params,
                      std::unordered_set<int>& used, ItemGroups& groups) {
    // Quadratic in the number of lines and run thousands of times by the parameter search:
    // track use by position rather than by id lookups.
    std::vector<char> taken(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) taken[i] = used.count(lines[i].id) ? 1 : 0;
    for (std::size_t s = 0; s < lines.size(); ++s) {
        if (taken[s]) continue;
        taken[s] = 1;
        std::vector<OcrItem> group{lines[s]};
        const OcrItem* last = &lines[s];
        for (std::size_t c = 0; c < lines.size(); ++c) {
            const OcrItem& candidate = lines[c];
            // A candidate must start strictly lower than the tail, so lines sharing a top edge
            // never chain.
            if (taken[c] || candidate.y1 <= last->y1) continue;
            if (calculate_merge_score(*last, candidate, params) >= params.merge_score_threshold) {
                taken[c] = 1;
                group.push_back(candidate);
                last = &candidate;
            }
        }
        groups.push_back(std::move(group));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (taken[i]) used.insert(lines[i].id);
    }
}

// Calls the hook. On any exception it logs the error and returns the input groups unchanged, so a
// failing pass never loses blocks.
ItemGroups run_grammar_pass(const ItemGroups& groups, int height, int width, const GrammarPassHook& pass) {
    try {
        return pass(groups, height, width);
    } catch (const std::exception& e) {
        ocr_log().error("Failed to execute standalone grammar pass: {}", e.what());
    } catch (...) {
        ocr_log().error("Failed to execute standalone grammar pass: unknown error");
    }
    return groups;
}

// Drops empty groups, sorts the rest by their smallest y1 and then their smallest x1, which may
// come from different items, and numbers them upward from start_id. The sort is stable, so groups
// with equal keys keep their order, with user merges ahead of chained paragraphs. Example: keys
// (40, 300) and (40, 10) become blocks start_id for (40, 10) and start_id + 1 for (40, 300).
std::vector<TranslationBlock> number_blocks(ItemGroups groups, int start_id) {
    struct Keyed {
        int min_y1, min_x1;
        std::vector<OcrItem> items;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(groups.size());
    for (auto& g : groups) {
        if (g.empty()) continue;
        int min_y1 = g.front().y1, min_x1 = g.front().x1;
        for (const auto& it : g) min_y1 = std::min(min_y1, it.y1), min_x1 = std::min(min_x1, it.x1);
        keyed.push_back({min_y1, min_x1, std::move(g)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.min_y1 != b.min_y1 ? a.min_y1 < b.min_y1 : a.min_x1 < b.min_x1;
    });
    std::vector<TranslationBlock> blocks;
    blocks.reserve(keyed.size());
    for (auto& k : keyed) blocks.push_back(make_block(start_id++, std::move(k.items)));
    return blocks;
}

}  // namespace

// Each key falls back to the same value as the struct's member initialiser, so an empty
// configuration gives the defaults.
GroupingParams GroupingParams::from_config(const Config& cfg) {
    GroupingParams p;
    p.top_edge_exclusion_enabled = cfg.get_bool("top_edge_exclusion_enabled", false);
    p.top_edge_exclusion_ratio = cfg.get_double("top_edge_exclusion_ratio", 0.08);
    p.bottom_edge_exclusion_enabled = cfg.get_bool("bottom_edge_exclusion_enabled", false);
    p.bottom_edge_exclusion_ratio = cfg.get_double("bottom_edge_exclusion_ratio", 0.05);
    p.left_edge_exclusion_enabled = cfg.get_bool("left_edge_exclusion_enabled", false);
    p.left_edge_exclusion_ratio = cfg.get_double("left_edge_exclusion_ratio", 0.05);
    p.right_edge_exclusion_enabled = cfg.get_bool("right_edge_exclusion_enabled", false);
    p.right_edge_exclusion_ratio = cfg.get_double("right_edge_exclusion_ratio", 0.05);
    p.same_line_max_x_gap = cfg.get_double("same_line_max_x_gap", 50);
    p.same_line_x_gap_ratio = cfg.get_double("same_line_x_gap_ratio", 1.5);
    p.merge_score_threshold = cfg.get_double("merge_score_threshold", 0.75);
    p.group_max_y_gap = cfg.get_double("group_max_y_gap", 58);
    p.group_y_gap_ratio = cfg.get_double("group_y_gap_ratio", 1.8);
    p.center_diff_tolerance = cfg.get_double("center_diff_tolerance", 25);
    p.group_max_x_diff = cfg.get_double("group_max_x_diff", 90);
    p.min_words_for_paragraph = static_cast<int>(cfg.get_int("min_words_for_paragraph", 5));
    p.long_text_relax_x_diff = cfg.get_double("long_text_relax_x_diff", 160);
    p.height_ratio_max = cfg.get_double("height_ratio_max", 1.5);
    p.enable_grammar_pass = cfg.get_bool("enable_grammar_pass", false);
    return p;
}

// Groups items into rows by vertical overlap, then joins neighbours within each row from left to
// right. An item joins the first row whose first item overlaps it vertically by at least half the
// shorter height. The next item in a row is absorbed when its horizontal gap from the running box
// is within the larger of same_line_max_x_gap and the mean height times same_line_x_gap_ratio, and
// the heights are within a 0.7 ratio; otherwise the running item is emitted. With the defaults,
// heights 20 and 24 allow max(50, 22 * 1.5 = 33) = 50 pixels.
std::vector<OcrItem> same_line_merge(const std::vector<OcrItem>& items, const GroupingParams& params) {
    std::vector<OcrItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const OcrItem& a, const OcrItem& b) { return a.y1 < b.y1; });

    // Each line is compared through its first item only, as lines are opened top-down.
    std::vector<std::vector<OcrItem>> lines;
    for (auto& item : sorted) {
        auto joins = [&](const std::vector<OcrItem>& line) {
            const OcrItem& first = line.front();
            const int overlap = std::max(0, std::min(item.y2, first.y2) - std::max(item.y1, first.y1));
            const int smaller = std::min(item.h(), first.h());
            // When either height is zero, smaller is zero and the item does not join, so a
            // zero-height item always opens a row of its own.
            return smaller > 0 && double(overlap) / smaller >= 0.5;
        };
        auto line = std::find_if(lines.begin(), lines.end(), joins);
        if (line != lines.end()) line->push_back(std::move(item));
        else lines.push_back({std::move(item)});
    }

    std::vector<OcrItem> out;
    out.reserve(items.size());
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const OcrItem& a, const OcrItem& b) { return a.x1 < b.x1; });
        OcrItem running = line.front();
        for (std::size_t i = 1; i < line.size(); ++i) {
            const OcrItem& next = line[i];
            // Measured from the right edge of the running union box. A negative gap, from boxes
            // that overlap horizontally, always passes the distance test.
            const double gap = next.x1 - running.x2;
            const double allowance =
                std::max(params.same_line_max_x_gap, (running.h() + next.h()) / 2.0 * params.same_line_x_gap_ratio);
            if (gap <= allowance && ratio_of(running.h(), next.h()) >= 0.7) {
                running = absorb(running, next);
            } else {
                out.push_back(std::move(running));
                running = next;
            }
        }
        out.push_back(std::move(running));
    }
    return out;
}

// Reads the parameters from the configuration on every call.
std::vector<OcrItem> same_line_merge(const std::vector<OcrItem>& items, const Config& cfg) {
    return same_line_merge(items, GroupingParams::from_config(cfg));
}

// Tests in this order. Text with no letter at all, such as "100/100", is UI, and so is text with a
// status prefix. Text of up to two words is UI when it is a button word, or when it is all
// capitals and either wide (aspect at least 1.5 and width under 350) or in the top or bottom 12%
// of the image. Everything else is TEXT. Example: "PAUSED" 200 wide and 40 high, aspect 5, is UI;
// the same word 400 wide at mid-height is TEXT.
std::string classify_text_type(const OcrItem& item, int image_height) {
    const std::string text = trimmed(item.text);
    const std::u32string chars = code_points(text);
    const bool has_word_character =
        std::any_of(chars.begin(), chars.end(), [](char32_t c) { return is_letter_or_number(c) && !is_digit(c); });
    if (!has_word_character) return "UI";
    const std::string lower = to_lower(text);
    if (starts_with_status_word(lower)) return "UI";
    const int words = word_count(item.text);
    if (words <= 2) {
        if (is_button_word(lower)) return "UI";
        if (words >= 1 && is_all_capitals(text)) {
            // A zero height gives aspect 0, leaving only the vertical-position test.
            const double aspect = item.h() > 0 ? double(item.w()) / item.h() : 0.0;
            if ((aspect >= 1.5 && item.w() < 350) || item.y1 < 0.12 * image_height || item.y1 > 0.88 * image_height) {
                return "UI";
            }
        }
    }
    return "TEXT";
}

// Scores how well `lower` continues `upper` as the next line of a paragraph, starting from 1.0.
// The score is zero for differing types, UI lines, a gap outside -15 to the allowance, an
// off-centre left-edge shift beyond the limit, or centres over 250 apart with left edges over 20
// apart. Penalties then follow. Example with defaults: TEXT lines of height 20 with equal widths,
// gap 10, left edges 50 apart, centres 30 apart and six words each get limit 160 and score 1 -
// 0.15 * 50 / 160 = 0.953.
double calculate_merge_score(const OcrItem& upper, const OcrItem& lower, const GroupingParams& p) {
    if (upper.type != lower.type || upper.type == "UI") return 0.0;
    double score = 1.0;
    const double gap = lower.y1 - upper.y2;
    const double gap_allowance = std::max(p.group_max_y_gap, (upper.h() + lower.h()) / 2.0 * p.group_y_gap_ratio);
    // The lower bound of -15 tolerates lines whose boxes overlap slightly.
    if (gap < -15 || gap > gap_allowance) return 0.0;

    const double dc = std::abs(upper.cx() - lower.cx());
    const bool centred = dc <= p.center_diff_tolerance;
    const double dx = std::abs(upper.x1 - lower.x1);
    double limit = p.group_max_x_diff;
    // The left-edge limit is relaxed only when both lines have at least min_words_for_paragraph
    // words.
    if (upper.word_count >= p.min_words_for_paragraph && lower.word_count >= p.min_words_for_paragraph) {
        limit = std::max(limit, p.long_text_relax_x_diff);
    }
    if (!centred && dx > limit) return 0.0;
    if (!centred && dx > 40) score -= 0.15 * dx / limit;
    if (dx > 20 && dc > 250) return 0.0;
    if (dc > 80 && dx > 20) score -= 0.1 * dc / 250;

    // A non-positive maximum ratio (a hand-edited config) means "no height penalty".
    if (p.height_ratio_max > 0) {
        const double rh = ratio_of(upper.h(), lower.h());
        // With the default 1.5, heights 12 and 20 give a ratio of 0.6, below 0.667, and lose 0.3 *
        // 0.4 = 0.12.
        if (rh < 1.0 / p.height_ratio_max) score -= 0.3 * (1 - rh);
    }
    const double rw = ratio_of(upper.w(), lower.w());
    if (rw < 0.2) score -= 0.1 * (1 - rw);
    // A line of two words or fewer on either side costs 0.2, leaving 0.8 against the default
    // threshold 0.75, so such a pair chains only when the other penalties total at most 0.05.
    if (upper.word_count <= 2 || lower.word_count <= 2) score -= 0.2;
    return score;
}

double calculate_merge_score(const OcrItem& upper, const OcrItem& lower, const Config& cfg) {
    return calculate_merge_score(upper, lower, GroupingParams::from_config(cfg));
}

// Each signature is first looked up exactly; when several lines share a signature, the map keeps
// the last. If that line is already used, the member is left out with no positional fallback. Only
// a signature absent from the map that parses as a box is matched by overlap. Members keep the
// order of their signatures.
void _apply_user_merges(const std::vector<OcrItem>& sorted_lines, const MergeGroups& merge_groups,
                        std::unordered_set<int>& used_ids, ItemGroups& groups) {
    std::unordered_map<std::string, const OcrItem*> by_signature;
    for (const auto& line : sorted_lines) by_signature[get_box_signature(line)] = &line;  // later ones win

    for (const auto& merge_group : merge_groups) {
        std::vector<OcrItem> members;
        for (const auto& signature : merge_group) {
            const OcrItem* member = nullptr;
            if (auto exact = by_signature.find(signature); exact != by_signature.end()) {
                if (!used_ids.count(exact->second->id)) member = exact->second;
            } else if (auto rect = parse_signature_box(signature)) {
                member = find_by_position(sorted_lines, used_ids, *rect);
            }
            if (!member) continue;
            used_ids.insert(member->id);
            members.push_back(*member);
        }
        if (!members.empty()) groups.push_back(std::move(members));
    }
}

// Runs the whole pipeline and returns an empty result when every item falls in an edge band.
std::vector<TranslationBlock> make_blocks(const std::vector<OcrItem>& items, int image_height, const Config& cfg,
                                          int start_id, int image_width, const MergeGroups* user_merges,
                                          const GrammarPassHook& grammar_pass) {
    const GroupingParams params = GroupingParams::from_config(cfg);
    // Because the once_flag is function-local and static, the warning is logged at most once per
    // process, however often this is called.
    static std::once_flag warned;
    if (params.height_ratio_max <= 0) {
        std::call_once(warned, [&] {
            ocr_log().warn("height_ratio_max is {}; line heights are not compared", params.height_ratio_max);
        });
    }
    std::vector<OcrItem> kept = items;
    drop_edge_items(kept, image_height, image_width, params);
    if (kept.empty()) return {};

    std::vector<OcrItem> lines = same_line_merge(kept, params);
    for (auto& line : lines) line.type = classify_text_type(line, image_height);
    // Later steps rely on this order: duplicate signatures resolve to the later line, and chaining
    // picks its seeds from the top down.
    std::stable_sort(lines.begin(), lines.end(), by_y1_then_x1);

    std::unordered_set<int> used;
    ItemGroups groups;
    // User merges run before chaining, so the lines they claim are already marked used and are
    // skipped as seeds and as candidates.
    if (user_merges) _apply_user_merges(lines, *user_merges, used, groups);
    chain_paragraphs(lines, params, used, groups);
    // The hook runs only when the setting is on and a hook was passed.
    if (params.enable_grammar_pass && grammar_pass) groups = run_grammar_pass(groups, image_height, image_width, grammar_pass);
    return number_blocks(std::move(groups), start_id);
}

}  // namespace qvo
