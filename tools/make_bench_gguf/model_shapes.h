#pragma once
// The published shapes the benchmark models copy: every number that decides a tensor's size,
// its quantisation type or a hyper-parameter llama.cpp reads. A shape is plain data, so tests
// can shrink one to a few layers and keep its architecture.

#include <cstdint>
#include <string>
#include <vector>

#include <ggml.h>

struct gguf_context;

namespace qvo::tools {

enum class Arch { Llama, Gemma3, Gemma4 };

struct ModelShape {
    std::string name;
    Arch arch = Arch::Llama;
    int n_vocab = 0;
    int n_embd = 0;
    int n_layer = 0;
    int n_head = 0;
    int n_head_kv = 0;
    int head_size = 0;        // full-attention layers
    int head_size_swa = 0;    // sliding-window layers (Gemma)
    int swa_period = 0;       // every swa_period-th layer attends to the whole context; 0: all do
    int sliding_window = 0;
    int n_ff = 0;
    int n_ff_shared_kv = 0;   // FFN of the layers that reuse earlier K/V (Gemma 4)
    int n_kv_shared_layers = 0;
    int n_embd_per_layer = 0; // per-layer embeddings (Gemma 4)
    float rotary_fraction_full = 1.0f;  // share of a full-attention head that is rotated
    float rope_base = 10000.0f;
    float rope_base_swa = 10000.0f;
    float llama3_rope_factor = 0.0f;    // 0: no llama3 frequency scaling
    float final_logit_softcap = 0.0f;
    float rms_eps = 1e-6f;
    int context_length = 0;
    ggml_type weight_type = GGML_TYPE_Q4_0;
    ggml_type embd_type = GGML_TYPE_Q8_0;      // token (and per-layer) embeddings
    ggml_type proj_type = GGML_TYPE_F16;       // per-layer model projection, never quantised
    uint32_t file_type = 0;                    // general.file_type (llama_ftype)

    bool is_swa(int layer) const { return swa_period > 0 && (layer + 1) % swa_period != 0; }
    int layer_head_size(int layer) const { return is_swa(layer) ? head_size_swa : head_size; }
    int layer_n_ff(int layer) const {
        return n_ff_shared_kv > 0 && layer >= n_layer - n_kv_shared_layers ? n_ff_shared_kv : n_ff;
    }
};

// What a tensor is for: how it is filled, and which ones a script model sets.
enum class Role {
    TokenEmbd,         // token_embd: the input embedding and, tied, the output matrix
    PerLayerEmbd,      // per_layer_token_embd
    Matrix,            // any other weight matrix
    Norm,              // RMS-norm weights that a script model leaves at one
    AttnNorm,          // pre-attention norm
    AttnQ,
    AttnK,
    AttnV,
    AttnOut,
    AttnQNorm,         // Gemma's per-head query norm
    FfnNorm,           // pre-FFN norm
    FfnPostNorm,       // post-FFN norm (Gemma)
    PerLayerPostNorm,  // post-norm of the per-layer embedding branch (Gemma 4)
    FfnGate,
    FfnUp,
    FfnDown,
    OutputScale,       // a layer's output scalar (Gemma 4)
    RopeFreqs,         // rotary frequency factors
};

struct TensorSpec {
    std::string name;
    int64_t ne0 = 0, ne1 = 1;  // ne0: length of a row
    ggml_type type = GGML_TYPE_F32;
    Role role = Role::Norm;
    int layer = -1;
};

const std::vector<ModelShape>& bench_shapes();
const ModelShape* find_shape(const std::string& name);

// Every tensor of the shape, in the order the converters write them.
std::vector<TensorSpec> tensor_plan(const ModelShape& shape);

// general.* and the architecture's hyper-parameter keys.
void write_hparams(gguf_context* g, const ModelShape& shape);

// The values of a RopeFreqs tensor: Llama 3's long-context scaling, or Gemma 4's partial
// rotation (frequencies of the unrotated dimensions pushed to infinity).
std::vector<float> rope_freqs(const ModelShape& shape);

const char* arch_name(Arch arch);

}  // namespace qvo::tools
