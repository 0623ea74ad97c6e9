#pragma once
// The weights that make a model of a real shape answer every prompt with a fixed token
// sequence and then its end-of-turn token, at the cost per token of the real model: a few
// tensors are set, every other one keeps its random contents, and all keep their types.
//
// Each token has a "slot", one dimension of the residual stream, shared by every token
// outside the script; its embedding is that slot plus a constant dimension. The first
// `context` layers' attention are previous-token heads: constant queries and keys whose
// rotary phases peak one position back, and values that copy one more step of the past
// into a set of dimensions of its own, so that the residual stream holds the slots of the
// current token and of the `context` tokens before it. The last layer's feed-forward network
// is a lookup table whose gated units each fire for one such run of tokens and write the next
// token's slot; the output matrix is the embedding matrix itself, so that slot wins the
// logits by a wide margin. Every other attention and feed-forward branch gets a zero pre-norm
// (Gemma 4's per-layer branch a zero post-norm) and adds nothing, although all its matrices
// are still multiplied.

#include <optional>
#include <vector>

#include "model_shapes.h"
#include "tensor_rows.h"

namespace qvo::tools {

class ScriptPlan {
public:
    // `script`: token ids in answer order, spelled so that a run of a token and the `context`
    // tokens before it is always followed by the same token. Throws std::runtime_error when
    // it is not, or when the shape has too few dimensions, layers or units for it.
    ScriptPlan(const ModelShape& shape, const std::vector<int>& script, int end_token, int context);

    // A tensor's contents in the script model; nothing where it keeps random contents.
    std::optional<RowSource> rows(const TensorSpec& t) const;

    // The most tokens before the current one a script model of this shape can look at.
    static int max_context(const ModelShape& shape);
    // How many different tokens (besides the end token) a script may hold.
    static int max_distinct_tokens(const ModelShape& shape, int context);

private:
    struct Step {
        std::vector<int> run;  // slots of the current token, then 1, 2... back; only the known ones
        int next;
    };
    struct RopePair {
        int x, y;  // dimensions of the pair within a head
        float theta;
    };
    // One previous-token head.
    struct Head {
        std::vector<RopePair> pairs;
        float q = 0.0f, k = 0.0f, q_norm = 1.0f, v = 0.0f;
    };

    int64_t dim(int back, int slot) const { return FIRST_SLOT_DIM + back * width_ + slot; }
    Head plan_head(int layer) const;

    // The constant dimension has a quantisation block of its own, so a row that mixes it with
    // slot values of another size keeps both exact.
    static constexpr int64_t FIRST_SLOT_DIM = 32;

    ModelShape shape_;
    int context_;
    int lookup_layer_;
    int64_t width_;
    std::vector<int32_t> slot_;
    int n_slots_ = 0;
    std::vector<Step> steps_;
    std::vector<Head> heads_;
};

}  // namespace qvo::tools
