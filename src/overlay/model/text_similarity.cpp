/*
 * Rates two texts by counting characters in matching blocks: the longest common run is taken
 * first, then the search repeats on the pieces to its left and right. SequenceMatcher indexes the
 * second text's code points by position once, in its constructor. matched_characters then drives
 * find_longest_match over a stack of ranges. The two row vectors are shared by these calls and
 * must be all zero when each call starts. is_text_similar normalises both texts and tries
 * containment and size checks before it falls back to the ratio.
 */
#include "overlay/model/text_similarity.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/unicode_text.h"
#include "translation/text_utils.h"

namespace qvo {
namespace {

// A run of `size` equal characters starting at a[i] and b[j]; size 0 means the range has no common
// character.
struct Block {
    int i = 0, j = 0, size = 0;
};

class SequenceMatcher {
public:
    // Only references are kept, so both strings must outlive the matcher. b2j_ lists each code
    // point's positions in b in increasing order, which lets find_longest_match stop at the first
    // position past bhi.
    SequenceMatcher(const std::u32string& a, const std::u32string& b) : a_(a), b_(b) {
        const int n = static_cast<int>(b_.size());
        for (int j = 0; j < n; ++j) b2j_[b_[j]].push_back(j);
        // Characters that fill a long text (spaces, common letters) would make every
        // position a candidate; they only extend matches found through rarer characters.
        if (n >= 200) {
            // For example, n = 450 gives a limit of 5, so a character occurring 6 or more times is
            // dropped from the index.
            const std::size_t limit = static_cast<std::size_t>(n / 100 + 1);
            for (auto it = b2j_.begin(); it != b2j_.end();) {
                it = it->second.size() > limit ? b2j_.erase(it) : std::next(it);
            }
        }
        // One slot more than b: the run ending at b[j] sits at j + 1, and slot 0 stays 0, so a run
        // at b[0] starts fresh.
        prev_.assign(b_.size() + 1, 0);
        cur_.assign(b_.size() + 1, 0);
    }

    int matched_characters() {
        int total = 0;
        // Each range holds alo, ahi, blo, bhi. Ranges are independent and their blocks never
        // overlap, so the order they are taken in does not change the total.
        std::vector<std::array<int, 4>> ranges{{0, static_cast<int>(a_.size()), 0, static_cast<int>(b_.size())}};
        while (!ranges.empty()) {
            const auto [alo, ahi, blo, bhi] = ranges.back();
            ranges.pop_back();
            const Block m = find_longest_match(alo, ahi, blo, bhi);
            if (m.size == 0) continue;
            total += m.size;
            // A side is searched again only when both texts still have characters there; a side
            // empty in either text cannot match.
            if (alo < m.i && blo < m.j) ranges.push_back({alo, m.i, blo, m.j});
            if (m.i + m.size < ahi && m.j + m.size < bhi) ranges.push_back({m.i + m.size, ahi, m.j + m.size, bhi});
        }
        return total;
    }

private:
    // Longest common run in a[alo:ahi] x b[blo:bhi]; ties go to the earliest start in a,
    // then in b. Run lengths ending at j are kept at index j + 1 of the row vectors.
    Block find_longest_match(int alo, int ahi, int blo, int bhi) {
        // Size 0 lets any run win. The strict > in the loop keeps the first run found at the
        // longest length, since i and then j only increase.
        Block best{alo, blo, 0};
        std::vector<int> touched_prev, touched_cur;
        for (int i = alo; i < ahi; ++i) {
            const auto found = b2j_.find(a_[i]);
            if (found != b2j_.end()) {
                for (const int j : found->second) {
                    if (j < blo) continue;
                    if (j >= bhi) break;
                    // Extends the run that ended at b[j-1] in the previous row. Example: a =
                    // "xab", b = "ab": i = 1 writes cur_[1] = 1; i = 2 reads prev_[1] = 1, giving
                    // k = 2 and best {1, 0, 2}.
                    const int k = prev_[j] + 1;
                    cur_[j + 1] = k;
                    touched_cur.push_back(j + 1);
                    if (k > best.size) best = {i - k + 1, j - k + 1, k};
                }
            }
            // Only the written slots are reset, so no whole row is cleared. After the swap, cur_
            // is the old prev_, now all zero.
            for (const int t : touched_prev) prev_[t] = 0;
            touched_prev.clear();
            std::swap(prev_, cur_);
            std::swap(touched_prev, touched_cur);
        }
        // Leaves both rows zero for the next call.
        for (const int t : touched_prev) prev_[t] = 0;
        // Grows the run over equal neighbours within the range; characters dropped from the index
        // are picked up only here.
        while (best.i > alo && best.j > blo && a_[best.i - 1] == b_[best.j - 1]) {
            --best.i, --best.j, ++best.size;
        }
        while (best.i + best.size < ahi && best.j + best.size < bhi && a_[best.i + best.size] == b_[best.j + best.size]) {
            ++best.size;
        }
        return best;
    }

    const std::u32string& a_;
    const std::u32string& b_;
    std::unordered_map<char32_t, std::vector<int>> b2j_;
    std::vector<int> prev_, cur_;
};

}  // namespace

// Example: "abcd" and "abxd" match "ab" and then "d", 3 characters, so the ratio is 2 * 3 / 8 =
// 0.75. Two empty texts give 1.0.
double gestalt_ratio(std::string_view a, std::string_view b) {
    const std::u32string ca = code_points(a);
    const std::u32string cb = code_points(b);
    const std::size_t total = ca.size() + cb.size();
    if (total == 0) return 1.0;
    const int matched = SequenceMatcher(ca, cb).matched_characters();
    return 2.0 * matched / static_cast<double>(total);
}

bool is_text_similar(std::string_view a, std::string_view b) {
    const std::string na = normalize_for_matching(a);
    const std::string nb = normalize_for_matching(b);
    // Empty after normalisation counts as different, even when both are empty.
    if (na.empty() || nb.empty()) return false;
    if (na.find(nb) != std::string::npos || nb.find(na) != std::string::npos) return true;
    // Texts of at most two words or at most eight characters count as similar only when one
    // contains the other; longer ones need a ratio strictly above 0.7.
    if (word_count(na) <= 2 || word_count(nb) <= 2) return false;
    if (char_count(na) <= 8 || char_count(nb) <= 8) return false;
    return gestalt_ratio(na, nb) > 0.7;
}

}  // namespace qvo
