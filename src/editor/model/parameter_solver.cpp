/*
 * Searches the four grouping limits for values under which the grouping keeps the user's merge and
 * separate constraints. solve first checks the cache by constraint set. It then has
 * CandidateEvaluator regroup the line items under each candidate of a fixed grid, spread over
 * worker threads. best_index picks the grid winner, and when that winner breaks no constraint,
 * refine climbs from it through neighbouring values. The chosen values come back as a
 * configuration patch with the share of constraints kept, and the result is stored in the cache.
 */
#include "editor/model/parameter_solver.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "ocr/box_signature.h"

namespace qvo {

namespace {

constexpr const char* kXDiff = "group_max_x_diff";
constexpr const char* kYGap = "group_max_y_gap";
constexpr const char* kGapRatio = "group_y_gap_ratio";
constexpr const char* kCenter = "center_diff_tolerance";

// Violations rank first; the score only orders candidates with equal violations, and higher is
// better.
struct Evaluation {
    int violations = 0;
    double score = 0.0;
};

// Splitting a block the user kept apart as a whole breaks no constraint, but costs more than
// any number of extra blocks or any distance can win back: the search keeps the blocks whole
// whenever it can.
constexpr double kSplitPartPenalty = 1.0;

using BlockSignatures = std::vector<std::unordered_set<std::string>>;

// True when a single block contains every listed signature; pieces spread over several blocks do
// not count.
bool held_whole(const BlockSignatures& blocks, const std::vector<std::string>& signatures) {
    return std::any_of(blocks.begin(), blocks.end(), [&](const auto& set) {
        return std::all_of(signatures.begin(), signatures.end(), [&](const std::string& s) { return set.count(s) > 0; });
    });
}

// get_box_signature hashes the text on every call, and the same line items come back for
// every candidate: each worker remembers the signatures it computed, keyed by box, then text.
class SignatureMemo {
public:
    // Looks up by box first, then compares texts linearly among that box's entries. The returned
    // reference points into the memo's vector, and a later insert for the same box may move it, so
    // callers copy it before the next call.
    const std::string& signature(const OcrItem& item) {
        auto& same_box = by_box_[{item.x1, item.y1, item.x2, item.y2}];
        for (const auto& [text, signature] : same_box) {
            if (text == item.text) return signature;
        }
        same_box.emplace_back(item.text, get_box_signature(item));
        return same_box.back().second;
    }

private:
    using Box = std::array<int, 4>;
    struct BoxHash {
        std::size_t operator()(const Box& box) const {
            // Hashes the raw bytes of the four coordinates as one string view.
            return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(box.data()), sizeof(Box)));
        }
    };
    std::unordered_map<Box, std::vector<std::pair<std::string, std::string>>, BoxHash> by_box_;
};

// Everything one candidate's evaluation reads; shared read-only by the worker threads.
class CandidateEvaluator {
public:
    CandidateEvaluator(GroupingStage& grouping, const std::vector<OcrItem>& items, int image_height, int image_width,
                       const Config& current, const MergeGroups& merges, const SeparateGroups& separates)
        : grouping_(grouping),
          items_(items),
          image_height_(image_height),
          image_width_(image_width),
          base_(current.snapshot()),
          merges_(merges) {
        // Reads the base limits with the same fallbacks as the grouping parameter table; these
        // values anchor the distance term.
        const Config base(base_);
        base_x_ = base.get_double(kXDiff, 90);
        base_y_ = base.get_double(kYGap, 58);
        base_r_ = base.get_double(kGapRatio, 1.8);
        base_t_ = base.get_double(kCenter, 25);
        // wanted_ gathers every signature named by a merge group or by a separate group's part
        // map; other signatures are dropped when the block sets are built.
        for (const auto& group : merges_) wanted_.insert(group.begin(), group.end());
        for (const auto& group : separates) {
            separate_parts_.push_back(part_of_each_signature(group));
            for (const auto& [signature, part] : separate_parts_.back()) wanted_.insert(signature);
            for (const auto& part : group.parts) {
                // Only parts of two or more signatures can be split across blocks, so
                // single-signature parts stay out of the split count.
                if (part.size() >= 2) whole_parts_.push_back(part);
            }
        }
    }

    Evaluation evaluate(const GroupingCandidate& candidate, SignatureMemo& memo) const {
        // Each candidate starts from the full base configuration and overrides only its four keys.
        Json content = base_;
        content.update(candidate.to_json());
        const Config config(std::move(content));
        const auto blocks = grouping_.make_blocks(items_, image_height_, config, 1, image_width_, nullptr);
        const BlockSignatures sets = constrained_signatures(blocks, memo);
        const int violations = count_violations(sets);
        // Example: no violations, 1 split part, 12 blocks and a distance of 0.5 give -1 + 1.2 -
        // 0.025 = 0.175. Each violation adds -10000.
        const double score = -10000.0 * violations - kSplitPartPenalty * split_parts(sets) +
                             0.1 * static_cast<double>(blocks.size()) - 0.05 * distance(candidate);
        return {violations, score};
    }

    // Evaluations in the order of `candidates`, computed on up to `threads` threads.
    std::vector<Evaluation> evaluate_all(const std::vector<GroupingCandidate>& candidates, unsigned threads) const {
        std::vector<Evaluation> out(candidates.size());
        // There is at most one worker per candidate and at least one worker. The calling thread is
        // one of them, so the pool holds workers - 1 threads.
        const auto workers = std::min<std::size_t>(std::max(1u, threads), candidates.size());
        if (workers <= 1) {
            SignatureMemo memo;
            for (std::size_t i = 0; i < candidates.size(); ++i) out[i] = evaluate(candidates[i], memo);
            return out;
        }
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::mutex error_mutex;
        auto work = [&] {
            SignatureMemo memo;
            // Workers take indices from the shared counter, so each candidate is evaluated once
            // and written to its own slot. This keeps the output in candidate order whatever the
            // thread timing. A failure stops every worker at its next index.
            for (std::size_t i = next++; i < candidates.size() && !failed; i = next++) {
                try {
                    out[i] = evaluate(candidates[i], memo);
                } catch (...) {
                    std::lock_guard lock(error_mutex);
                    // Only the first exception is kept; it is rethrown on the calling thread after
                    // all workers have been joined.
                    if (!error) error = std::current_exception();
                    failed = true;
                }
            }
        };
        std::vector<std::jthread> pool;
        pool.reserve(workers - 1);
        for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
        pool.clear();  // joins
        if (error) std::rethrow_exception(error);
        return out;
    }

private:
    // Per block, the signatures of its line items that some constraint names; the others
    // cannot decide a violation.
    std::vector<std::unordered_set<std::string>> constrained_signatures(const std::vector<TranslationBlock>& blocks,
                                                                        SignatureMemo& memo) const {
        std::vector<std::unordered_set<std::string>> sets;
        sets.reserve(blocks.size());
        for (const auto& block : blocks) {
            std::unordered_set<std::string> set;
            for (const auto& item : block.items) {
                const std::string& signature = memo.signature(item);
                if (wanted_.count(signature)) set.insert(signature);
            }
            sets.push_back(std::move(set));
        }
        return sets;
    }

    int count_violations(const BlockSignatures& blocks) const {
        int violations = 0;
        for (const auto& group : merges_) {
            if (!held_whole(blocks, group)) ++violations;
        }
        // Each block holding lines from two different parts of one separate group adds a
        // violation, so a single group can add several.
        for (const auto& part_of : separate_parts_) {
            for (const auto& set : blocks) {
                if (holds_two_parts(set, part_of)) ++violations;
            }
        }
        return violations;
    }

    int split_parts(const BlockSignatures& blocks) const {
        return static_cast<int>(std::count_if(whole_parts_.begin(), whole_parts_.end(),
                                              [&](const auto& part) { return !held_whole(blocks, part); }));
    }

    static bool holds_two_parts(const std::unordered_set<std::string>& block,
                                const std::unordered_map<std::string, std::size_t>& part_of) {
        std::optional<std::size_t> seen;
        for (const auto& signature : block) {
            const auto it = part_of.find(signature);
            if (it == part_of.end()) continue;
            if (seen && *seen != it->second) return true;
            seen = it->second;
        }
        return false;
    }

    // Each key's change is scaled by its fallback value: an x limit of 100 against a base of 90
    // adds 10/90, about 0.11.
    double distance(const GroupingCandidate& c) const {
        return std::abs(c.group_max_x_diff - base_x_) / 90.0 + std::abs(c.group_max_y_gap - base_y_) / 58.0 +
               std::abs(c.group_y_gap_ratio - base_r_) / 1.8 + std::abs(c.center_diff_tolerance - base_t_) / 25.0;
    }

    GroupingStage& grouping_;
    const std::vector<OcrItem>& items_;
    int image_height_;
    int image_width_;
    Json base_;
    const MergeGroups& merges_;
    // Per separate group, the part of each of its signatures.
    std::vector<std::unordered_map<std::string, std::size_t>> separate_parts_;
    // The parts of more than one line, which the score prefers to see whole.
    std::vector<std::vector<std::string>> whole_parts_;
    double base_x_ = 90, base_y_ = 58, base_r_ = 1.8, base_t_ = 25;
    std::unordered_set<std::string> wanted_;
};

// A candidate replaces the best with fewer violations, or as many and a strictly higher
// score; the earliest of equals stays.
std::size_t best_index(const std::vector<Evaluation>& evaluations) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < evaluations.size(); ++i) {
        const Evaluation& e = evaluations[i];
        const Evaluation& b = evaluations[best];
        if (e.violations < b.violations || (e.violations == b.violations && e.score > b.score)) best = i;
    }
    return best;
}

// Each key moved by each of its two steps (table order), then every key lifted to its floor.
std::vector<GroupingCandidate> neighbours(const GroupingCandidate& c) {
    std::vector<GroupingCandidate> out(8, c);
    out[0].group_max_x_diff -= 10;
    out[1].group_max_x_diff += 10;
    out[2].group_max_y_gap -= 5;
    out[3].group_max_y_gap += 5;
    out[4].group_y_gap_ratio -= 0.2;
    out[5].group_y_gap_ratio += 0.2;
    out[6].center_diff_tolerance -= 3;
    out[7].center_diff_tolerance += 3;
    // The floors apply to all eight neighbours, so a key already below its floor is lifted in
    // every one of them: a ratio of 0.2 becomes 0.5.
    for (auto& n : out) {
        n.group_max_x_diff = std::max(n.group_max_x_diff, 10);
        n.group_max_y_gap = std::max(n.group_max_y_gap, 5);
        n.group_y_gap_ratio = std::max(n.group_y_gap_ratio, 0.5);
        n.center_diff_tolerance = std::max(n.center_diff_tolerance, 5);
    }
    return out;
}

// Steepest ascent from a candidate without violations: move to the best-scoring neighbour
// without violations while one beats the current score.
GroupingCandidate refine(const CandidateEvaluator& evaluator, GroupingCandidate current, double score,
                         unsigned threads) {
    while (true) {
        const auto candidates = neighbours(current);
        const auto evaluations = evaluator.evaluate_all(candidates, threads);
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < evaluations.size(); ++i) {
            // Only neighbours without violations that beat the current score count; among them,
            // the first with the highest score wins.
            if (evaluations[i].violations == 0 && evaluations[i].score > score &&
                (!best || evaluations[i].score > evaluations[*best].score)) {
                best = i;
            }
        }
        // Stops when no neighbour improves and returns the last candidate moved to.
        if (!best) return current;
        current = candidates[*best];
        score = evaluations[*best].score;
    }
}

std::string unsolved_message(int violations) {
    return "제약조건 " + std::to_string(violations) + "개를 만족하는 해를 찾을 수 없습니다.";
}

}  // namespace

Json GroupingCandidate::to_json() const {
    Json out = Json::object();
    out[kXDiff] = group_max_x_diff;
    out[kYGap] = group_max_y_gap;
    out[kGapRatio] = group_y_gap_ratio;
    out[kCenter] = center_diff_tolerance;
    return out;
}

const std::vector<GroupingCandidate>& parameter_grid() {
    // Built once, with 6 x 7 x 7 x 5 = 1470 candidates, x outermost and t innermost; best_index
    // favours this order on ties.
    static const std::vector<GroupingCandidate> grid = [] {
        std::vector<GroupingCandidate> out;
        for (int x : {10, 40, 70, 100, 130, 160}) {
            for (int y : {4, 15, 30, 50, 70, 90, 110}) {
                for (double r : {0.2, 0.6, 1.0, 1.4, 1.8, 2.2, 2.8}) {
                    for (int t : {5, 12, 20, 28, 36}) out.push_back({x, y, r, t});
                }
            }
        }
        return out;
    }();
    return grid;
}

GridSearchParameterSolver::GridSearchParameterSolver(GroupingStage& grouping, unsigned threads)
    : grouping_(grouping), threads_(threads ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

SolverResult GridSearchParameterSolver::solve(const std::vector<OcrItem>& items, int image_height, int image_width,
                                              const Config& current, const MergeGroups& merges,
                                              const SeparateGroups& separates) {
    // Empty line items give an empty result, and that result is not cached.
    if (items.empty()) return {};
    const std::string key = ConstraintCacheManager::get_cache_key(merges, separates);
    // The cache is consulted before the constraint count is checked; an empty constraint set
    // returns without storing anything.
    if (auto cached = cache_.lookup(key)) return *cached;
    const auto constraints = merges.size() + separates.size();
    if (constraints == 0) return {};

    const CandidateEvaluator evaluator(grouping_, items, image_height, image_width, current, merges, separates);
    const auto& grid = parameter_grid();
    const auto evaluations = evaluator.evaluate_all(grid, threads_);
    const std::size_t best = best_index(evaluations);
    const int violations = evaluations[best].violations;

    SolverResult result;
    const GroupingCandidate chosen =
        violations == 0 ? refine(evaluator, grid[best], evaluations[best].score, threads_) : grid[best];
    result.patch = chosen.to_json();
    // The share of constraints counted as kept: with 3 constraints and 1 violation it is 2/3,
    // about 0.67.
    result.satisfaction_ratio = static_cast<double>(static_cast<int>(constraints) - violations) /
                                static_cast<double>(constraints);
    if (violations > 0) result.message = unsolved_message(violations);
    cache_.store(key, result);
    return result;
}

}  // namespace qvo
