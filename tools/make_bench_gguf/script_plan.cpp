#include "script_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace qvo::tools {
namespace {

// Attention logit of the previous position above any other position in reach.
constexpr double PREVIOUS_TOKEN_MARGIN = 30.0;
// A lookup unit's gate and up inputs when its run of tokens is present.
constexpr float LOOKUP_ACTIVATION = 8.0f;
// Gemma's post-FFN norm puts the next token's slot this far above the current token's.
constexpr float LOOKUP_GAIN = 16.0f;
constexpr int MOST_CONTEXT = 8;

int value_capacity(const ModelShape& s, int layer) { return s.n_head_kv * s.layer_head_size(layer); }

}  // namespace

int ScriptPlan::max_context(const ModelShape& s) {
    // Heads sit in layers that have their own keys and values, before the lookup layer.
    return std::max(0, std::min({MOST_CONTEXT, s.n_layer - 1, s.n_layer - s.n_kv_shared_layers}));
}

int ScriptPlan::max_distinct_tokens(const ModelShape& s, int context) {
    int most = static_cast<int>((s.n_embd - FIRST_SLOT_DIM) / (context + 1));
    for (int layer = 0; layer < context; ++layer) most = std::min(most, value_capacity(s, layer));
    return most - 2;  // slot 0 (tokens outside the script) and the end token
}

ScriptPlan::ScriptPlan(const ModelShape& shape, const std::vector<int>& script, int end_token, int context)
    : shape_(shape),
      context_(context),
      lookup_layer_(shape.n_layer - 1),
      width_((shape.n_embd - FIRST_SLOT_DIM) / (context + 1)),
      slot_(static_cast<std::size_t>(shape.n_vocab), 0) {
    if (context < 1 || context > max_context(shape))
        throw std::runtime_error(shape.name + " takes a context of 1 to " + std::to_string(max_context(shape)) + " tokens");
    if (script.empty()) throw std::runtime_error("the script is empty");
    auto slot_of = [&](int token) {
        if (token < 0 || token >= shape.n_vocab) throw std::runtime_error("script token out of the vocabulary");
        int32_t& slot = slot_[static_cast<std::size_t>(token)];
        if (slot == 0) slot = ++n_slots_;
        return slot;
    };
    std::vector<int> sequence;
    for (const int token : script) sequence.push_back(slot_of(token));
    if (end_token >= 0 && end_token < shape.n_vocab && slot_[static_cast<std::size_t>(end_token)] != 0)
        throw std::runtime_error("the end token is part of the script");
    sequence.push_back(slot_of(end_token));
    ++n_slots_;  // slot 0
    if (n_slots_ - 2 > max_distinct_tokens(shape, context))
        throw std::runtime_error("the script has " + std::to_string(n_slots_ - 2) + " different tokens; " + shape.name +
                                 " takes at most " + std::to_string(max_distinct_tokens(shape, context)));

    // Token i follows the prompt's last token (slot 0) and the script tokens before it; the
    // prompt tokens before the last one are not looked at.
    std::map<std::vector<int>, int> next;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        std::vector<int> run;
        for (std::size_t back = 0; back <= static_cast<std::size_t>(context) && back <= i; ++back)
            run.push_back(back == i ? 0 : sequence[i - 1 - back]);
        const auto [it, added] = next.emplace(run, sequence[i]);
        if (added) steps_.push_back({run, sequence[i]});
        else if (it->second != sequence[i]) throw std::runtime_error("a run of script tokens is followed by two different tokens");
    }
    if (static_cast<int>(steps_.size()) > shape.layer_n_ff(lookup_layer_))
        throw std::runtime_error("the script needs more lookup units than the last layer has");
    for (int layer = 0; layer < context; ++layer) heads_.push_back(plan_head(layer));
}

ScriptPlan::Head ScriptPlan::plan_head(int layer) const {
    const ModelShape& s = shape_;
    const int head = s.layer_head_size(layer);
    const bool swa = s.is_swa(layer);
    const double base = swa ? s.rope_base_swa : s.rope_base;
    // Gemma 4 scales only its full-attention layers' frequencies; Llama 3 all of them.
    std::vector<float> factors(static_cast<std::size_t>(head / 2), 1.0f);
    if (s.llama3_rope_factor > 0.0f || (!swa && s.rotary_fraction_full < 1.0f)) factors = rope_freqs(s);
    const bool neox = s.arch != Arch::Llama;
    Head h;
    for (int j = 0; j < head / 2; ++j) {
        const double theta = std::pow(base, -2.0 * j / head) / factors[static_cast<std::size_t>(j)];
        h.pairs.push_back({neox ? j : 2 * j, neox ? j + head / 2 : 2 * j + 1, static_cast<float>(theta)});
    }

    // Query and key are the same for every token; the score of a key `delta` positions back
    // is the sum over pairs of cos((1 - delta) * theta), which peaks at delta = 1.
    const int reach = swa ? s.sliding_window : std::min(s.context_length, 32768);
    auto score = [&](int delta) {
        double sum = 0.0;
        for (const RopePair& p : h.pairs) sum += std::cos((1.0 - delta) * p.theta);
        return sum;
    };
    double rival = score(0);
    for (int delta = 2; delta <= reach; ++delta) rival = std::max(rival, score(delta));
    const double margin = score(1) - rival;
    if (margin <= 1e-3) throw std::runtime_error("the rotary frequencies cannot single out the previous token");
    const double gain = PREVIOUS_TOKEN_MARGIN / margin;

    // At this layer the normalised input holds the constant dimension, the current token and
    // the `layer` tokens before it, each at sqrt(n_embd / (layer + 2)).
    const double input = std::sqrt(s.n_embd / (layer + 2.0));
    h.k = static_cast<float>(1.0 / input);
    h.v = h.k;
    if (s.arch == Arch::Llama) {
        h.q = static_cast<float>(gain * std::sqrt(static_cast<double>(head)) / input);  // scores are divided by sqrt(head)
    } else {
        // Query and key are RMS-normalised per head, which makes each pair sqrt(2) long; the
        // query norm's weight then sets the gain. Gemma 3 also scales queries by 1/sqrt(head),
        // Gemma 4 does not.
        h.q = 1.0f;
        const double scale = s.arch == Arch::Gemma3 ? 1.0 / std::sqrt(static_cast<double>(head)) : 1.0;
        h.q_norm = static_cast<float>(gain / (2.0 * scale));
    }
    return h;
}

std::optional<RowSource> ScriptPlan::rows(const TensorSpec& t) const {
    const int64_t ne0 = t.ne0;
    const ggml_type type = t.type;
    const bool attends = t.layer >= 0 && t.layer < context_;
    const bool lookup = t.layer == lookup_layer_;
    using Entries = SparseRows::Entries;
    if (attends) {
        const Head& h = heads_[static_cast<std::size_t>(t.layer)];
        const int head = shape_.layer_head_size(t.layer);
        const int back = t.layer;  // this head reads the slots `back` tokens back and writes `back + 1`
        switch (t.role) {
            case Role::AttnNorm: return constant_rows(ne0, 1.0f);
            case Role::AttnQNorm: return constant_rows(ne0, h.q_norm);
            case Role::AttnQ:
                return sparse_rows(type, ne0, [h, head](int64_t row) {
                    const int d = static_cast<int>(row % head);
                    for (const RopePair& p : h.pairs)
                        if (p.x == d) return Entries{{0, h.q}};
                    return Entries{};
                });
            case Role::AttnK:
                return sparse_rows(type, ne0, [h, head](int64_t row) {
                    const int d = static_cast<int>(row % head);
                    for (const RopePair& p : h.pairs) {
                        if (p.x == d) return Entries{{0, h.k * std::cos(p.theta)}};
                        if (p.y == d) return Entries{{0, h.k * std::sin(p.theta)}};
                    }
                    return Entries{};
                });
            case Role::AttnV:
                // Value dimension c (over all key-value heads) carries slot c.
                return sparse_rows(type, ne0, [this, h, back](int64_t c) {
                    return c < n_slots_ ? Entries{{dim(back, static_cast<int>(c)), h.v}} : Entries{};
                });
            case Role::AttnOut:
                // Slot s comes from the first query head of the key-value head that holds it.
                return sparse_rows(type, ne0, [this, head, back](int64_t d) {
                    const int64_t s = d - dim(back + 1, 0);
                    if (s < 0 || s >= n_slots_) return Entries{};
                    const int64_t query_head = s / head * (shape_.n_head / shape_.n_head_kv);
                    return Entries{{query_head * head + s % head, 1.0f}};
                });
            default: break;
        }
    }
    switch (t.role) {
        case Role::TokenEmbd:
            return sparse_rows(type, ne0, [this](int64_t token) {
                return Entries{{0, 1.0f}, {dim(0, slot_[static_cast<std::size_t>(token)]), 1.0f}};
            });
        case Role::AttnNorm: return constant_rows(ne0, 0.0f);
        case Role::FfnNorm: return constant_rows(ne0, lookup ? 1.0f : 0.0f);
        case Role::FfnPostNorm: return constant_rows(ne0, lookup ? LOOKUP_GAIN : 1.0f);
        case Role::PerLayerPostNorm: return constant_rows(ne0, 0.0f);
        case Role::FfnGate:
        case Role::FfnUp: {
            if (!lookup) return std::nullopt;
            // At the last layer the normalised input holds the constant dimension and every
            // slot of the run at the same value c. A unit's gate sums a for each slot of its
            // run and subtracts a for all but one: a * c when the whole run is there, zero or
            // less when any of it is missing. Its up input is the constant dimension.
            const double c = std::sqrt(shape_.n_embd / (context_ + 2.0));
            const auto a = static_cast<float>(LOOKUP_ACTIVATION / c);
            const bool gate = t.role == Role::FfnGate;
            return sparse_rows(type, ne0, [this, a, gate](int64_t unit) {
                if (unit >= static_cast<int64_t>(steps_.size())) return Entries{};
                if (!gate) return Entries{{0, a}};
                const Step& step = steps_[static_cast<std::size_t>(unit)];
                Entries e{{0, -a * static_cast<float>(step.run.size() - 1)}};
                for (std::size_t back = 0; back < step.run.size(); ++back)
                    e.emplace_back(dim(static_cast<int>(back), step.run[back]), a);
                return e;
            });
        }
        case Role::FfnDown: {
            if (!lookup) return std::nullopt;
            std::map<int64_t, Entries> by_dim;
            for (std::size_t unit = 0; unit < steps_.size(); ++unit)
                by_dim[dim(0, steps_[unit].next)].emplace_back(static_cast<int64_t>(unit), 1.0f);
            return sparse_rows(type, ne0, [by_dim = std::move(by_dim)](int64_t d) {
                const auto it = by_dim.find(d);
                return it == by_dim.end() ? Entries{} : it->second;
            });
        }
        default: return std::nullopt;
    }
}

}  // namespace qvo::tools
