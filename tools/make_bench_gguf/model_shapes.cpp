/*
 * Builds the fixed set of benchmark model shapes, expands a shape into its full list of tensor
 * specs, computes rotary frequency factors and writes the GGUF hyper-parameter keys. bench_shapes
 * builds its shapes once, in a function-local static, and find_shape hands out pointers into that
 * vector, so those pointers stay valid for the rest of the program. tensor_plan emits the
 * whole-model tensors first and then each layer's tensors through add_layer. add_layer sizes each
 * layer from the shape's per-layer head size and FFN width. write_hparams writes the general keys
 * and then the architecture-prefixed keys, returning early for Llama and Gemma 3, so only Gemma 4
 * gets the per-layer arrays.
 */
#include "model_shapes.h"

#include <cmath>
#include <numbers>

#include <gguf.h>
#include <llama.h>

namespace qvo::tools {
namespace {

// Only the weight type and file type vary between the Gemma 3 variants. With swa_period 6, is_swa
// is false where (layer + 1) % 6 == 0, so layers 5, 11, 17 and 23 attend to the whole context.
ModelShape gemma3_1b(std::string name, ggml_type weights, llama_ftype file_type) {
    ModelShape s;
    s.name = std::move(name);
    s.arch = Arch::Gemma3;
    s.n_vocab = 262144;
    s.n_embd = 1152;
    s.n_layer = 26;
    s.n_head = 4;
    s.n_head_kv = 1;
    s.head_size = 256;
    s.head_size_swa = 256;
    s.swa_period = 6;
    s.sliding_window = 512;
    s.n_ff = 6912;
    s.rope_base = 1e6f;
    s.context_length = 32768;
    s.weight_type = weights;
    // The quantiser's Q6_K for a tied embedding needs rows of whole 256-blocks; 1152 is not,
    // so it falls back to Q8_0.
    s.embd_type = GGML_TYPE_Q8_0;
    s.file_type = file_type;
    return s;
}

// swa_period stays 0, so is_swa is false for every layer and each layer uses head_size 64 with
// n_ff 8192.
ModelShape llama32_1b(std::string name, ggml_type weights, ggml_type embd, llama_ftype file_type) {
    ModelShape s;
    s.name = std::move(name);
    s.arch = Arch::Llama;
    s.n_vocab = 128256;
    s.n_embd = 2048;
    s.n_layer = 16;
    s.n_head = 32;
    s.n_head_kv = 8;
    s.head_size = 64;
    s.n_ff = 8192;
    s.rope_base = 500000.0f;
    s.llama3_rope_factor = 32.0f;
    s.rms_eps = 1e-5f;
    s.context_length = 131072;
    s.weight_type = weights;
    s.embd_type = embd;
    s.file_type = file_type;
    return s;
}

// swa_period 5 makes layers 4, 9, …, 34 full-attention with 512-wide heads and the rest 256-wide.
// layer_n_ff gives 12288 to layers 15 to 34 (35 - 20 = 15) and 6144 to the others.
ModelShape gemma4_e2b() {
    ModelShape s;
    s.name = "gemma4-e2b-q4_0";
    s.arch = Arch::Gemma4;
    s.n_vocab = 262144;
    s.n_embd = 1536;
    s.n_layer = 35;
    s.n_head = 8;
    s.n_head_kv = 1;
    s.head_size = 512;
    s.head_size_swa = 256;
    s.swa_period = 5;
    s.sliding_window = 512;
    s.n_ff = 6144;
    s.n_ff_shared_kv = 12288;
    s.n_kv_shared_layers = 20;
    s.n_embd_per_layer = 256;
    s.rotary_fraction_full = 0.25f;
    s.rope_base = 1e6f;
    s.final_logit_softcap = 30.0f;
    s.context_length = 131072;
    s.weight_type = GGML_TYPE_Q4_0;
    s.embd_type = GGML_TYPE_Q6_K;
    s.file_type = LLAMA_FTYPE_MOSTLY_Q4_0;
    return s;
}

// Prefixes a key with the architecture name, e.g. "gemma3" and "block_count" give
// "gemma3.block_count".
std::string key(const ModelShape& s, const char* suffix) { return std::string(arch_name(s.arch)) + "." + suffix; }

// ne0 is the row length (input width) and ne1 the row count (output width), matching TensorSpec.
TensorSpec matrix(std::string name, int64_t ne0, int64_t ne1, ggml_type type, Role role = Role::Matrix, int layer = -1) {
    return {std::move(name), ne0, ne1, type, role, layer};
}

TensorSpec vector(std::string name, int64_t n, Role role = Role::Norm, int layer = -1) {
    return {std::move(name), n, 1, GGML_TYPE_F32, role, layer};
}

// Appends one layer's tensors in the order the converters write them. Every architecture gets
// attention, FFN and their pre-norms; e.g. Gemma 3's attn_q is 1152 × (4 · 256 = 1024).
void add_layer(std::vector<TensorSpec>& out, const ModelShape& s, int il) {
    const std::string p = "blk." + std::to_string(il) + ".";
    const int64_t e = s.n_embd, hd = s.layer_head_size(il), ff = s.layer_n_ff(il);
    const ggml_type w = s.weight_type;
    // True for both Gemma 3 and Gemma 4, which share the per-head q/k norms and the post norms.
    const bool gemma = s.arch != Arch::Llama;
    out.push_back(vector(p + "attn_norm.weight", e, Role::AttnNorm, il));
    out.push_back(matrix(p + "attn_q.weight", e, s.n_head * hd, w, Role::AttnQ, il));
    out.push_back(matrix(p + "attn_k.weight", e, s.n_head_kv * hd, w, Role::AttnK, il));
    out.push_back(matrix(p + "attn_v.weight", e, s.n_head_kv * hd, w, Role::AttnV, il));
    out.push_back(matrix(p + "attn_output.weight", s.n_head * hd, e, w, Role::AttnOut, il));
    if (gemma) {
        out.push_back(vector(p + "attn_q_norm.weight", hd, Role::AttnQNorm, il));
        out.push_back(vector(p + "attn_k_norm.weight", hd, Role::Norm, il));
        out.push_back(vector(p + "post_attention_norm.weight", e, Role::Norm, il));
    }
    if (s.arch == Arch::Gemma4) out.push_back(vector(p + "layer_output_scale.weight", 1, Role::OutputScale, il));
    out.push_back(vector(p + "ffn_norm.weight", e, Role::FfnNorm, il));
    out.push_back(matrix(p + "ffn_gate.weight", e, ff, w, Role::FfnGate, il));
    out.push_back(matrix(p + "ffn_up.weight", e, ff, w, Role::FfnUp, il));
    out.push_back(matrix(p + "ffn_down.weight", ff, e, w, Role::FfnDown, il));
    if (gemma) out.push_back(vector(p + "post_ffw_norm.weight", e, Role::FfnPostNorm, il));
    // Only Gemma 4 sets n_embd_per_layer, so only its layers get the per-layer input branch.
    if (s.n_embd_per_layer > 0) {
        out.push_back(matrix(p + "inp_gate.weight", e, s.n_embd_per_layer, w, Role::Matrix, il));
        out.push_back(matrix(p + "proj.weight", s.n_embd_per_layer, e, w, Role::Matrix, il));
        out.push_back(vector(p + "post_norm.weight", e, Role::PerLayerPostNorm, il));
    }
}

}  // namespace

const char* arch_name(Arch arch) {
    switch (arch) {
        case Arch::Llama: return "llama";
        case Arch::Gemma3: return "gemma3";
        case Arch::Gemma4: return "gemma4";
    }
    return "";
}

// Built on the first call; the order here is the order callers see.
const std::vector<ModelShape>& bench_shapes() {
    static const std::vector<ModelShape> shapes{
        gemma4_e2b(),
        gemma3_1b("gemma3-1b-q4_0", GGML_TYPE_Q4_0, LLAMA_FTYPE_MOSTLY_Q4_0),
        gemma3_1b("gemma3-1b-q8_0", GGML_TYPE_Q8_0, LLAMA_FTYPE_MOSTLY_Q8_0),
        llama32_1b("llama32-1b-q4_0", GGML_TYPE_Q4_0, GGML_TYPE_Q6_K, LLAMA_FTYPE_MOSTLY_Q4_0),
        llama32_1b("llama32-1b-q8_0", GGML_TYPE_Q8_0, GGML_TYPE_Q8_0, LLAMA_FTYPE_MOSTLY_Q8_0),
    };
    return shapes;
}

// Linear search by exact name; returns nullptr when nothing matches.
const ModelShape* find_shape(const std::string& name) {
    for (const ModelShape& s : bench_shapes())
        if (s.name == name) return &s;
    return nullptr;
}

// Order: token_embd, the Gemma 4 per-layer embedding tensors, rope_freqs when needed, output_norm,
// then layers 0 to n_layer - 1.
std::vector<TensorSpec> tensor_plan(const ModelShape& s) {
    std::vector<TensorSpec> out;
    // Tied embeddings: every one of these models reads its output matrix from token_embd.
    out.push_back(matrix("token_embd.weight", s.n_embd, s.n_vocab, s.embd_type, Role::TokenEmbd));
    if (s.n_embd_per_layer > 0) {
        // Widened to int64_t before multiplying; for Gemma 4 this is 256 · 35 = 8960 values per
        // token.
        const int64_t all_layers = int64_t{s.n_embd_per_layer} * s.n_layer;
        out.push_back(matrix("per_layer_token_embd.weight", all_layers, s.n_vocab, s.embd_type, Role::PerLayerEmbd));
        out.push_back(matrix("per_layer_model_proj.weight", s.n_embd, all_layers, s.proj_type));
        out.push_back(vector("per_layer_proj_norm.weight", s.n_embd_per_layer));
    }
    // Gemma 3 gets no rope_freqs. The length follows the full-attention head_size: 32 for Llama
    // 3.2 and 256 for Gemma 4.
    if (s.llama3_rope_factor > 0.0f || s.rotary_fraction_full < 1.0f)
        out.push_back(vector("rope_freqs.weight", s.head_size / 2, Role::RopeFreqs));
    out.push_back(vector("output_norm.weight", s.n_embd));
    for (int il = 0; il < s.n_layer; ++il) add_layer(out, s, il);
    return out;
}

std::vector<float> rope_freqs(const ModelShape& s) {
    const int pairs = s.head_size / 2;
    // Pairs left at 1 are unscaled.
    std::vector<float> f(static_cast<std::size_t>(pairs), 1.0f);
    // Partial rotation is checked first, so a shape that set both would get no Llama 3 scaling.
    if (s.rotary_fraction_full < 1.0f) {
        // For Gemma 4, 512 · 0.25 / 2 = 64, so pairs 0 to 63 keep 1 and pairs 64 to 255 get 1e30.
        const auto rotated = static_cast<std::size_t>(static_cast<float>(s.head_size) * s.rotary_fraction_full / 2.0f);
        for (std::size_t i = rotated; i < f.size(); ++i) f[i] = 1e30f;
        return f;
    }
    // Llama 3.1's scaling of long wavelengths (low_freq_factor 1, high_freq_factor 4, trained on 8192).
    const double old_context = 8192.0, low = 1.0, high = 4.0, factor = s.llama3_rope_factor;
    // The thresholds are 8192 / 4 = 2048 and 8192 / 1 = 8192 positions. Shorter wavelengths keep
    // 1, longer ones get the full factor, and those in between are interpolated.
    for (int i = 0; i < pairs; ++i) {
        // Pair 0 has freq 1 and a wavelength of about 6.28, far below 2048, so it stays 1.
        const double freq = 1.0 / std::pow(static_cast<double>(s.rope_base), 2.0 * i / s.head_size);
        const double wavelen = 2.0 * std::numbers::pi / freq;
        if (wavelen < old_context / high) continue;
        if (wavelen > old_context / low) {
            f[static_cast<std::size_t>(i)] = static_cast<float>(factor);
        } else {
            // For a wavelength of 4096, smooth = (2 - 1) / 3 = 1/3, giving 1 / ((2/3) / 32 + 1/3)
            // ≈ 2.82.
            const double smooth = (old_context / wavelen - low) / (high - low);
            f[static_cast<std::size_t>(i)] = static_cast<float>(1.0 / ((1.0 - smooth) / factor + smooth));
        }
    }
    return f;
}

// The u32 and f32 helpers build architecture-prefixed keys and cast ints to uint32. The keys
// before the first return are common to all three architectures.
void write_hparams(gguf_context* g, const ModelShape& s) {
    auto u32 = [&](const char* suffix, int v) { gguf_set_val_u32(g, key(s, suffix).c_str(), static_cast<uint32_t>(v)); };
    auto f32 = [&](const char* suffix, float v) { gguf_set_val_f32(g, key(s, suffix).c_str(), v); };
    gguf_set_val_str(g, "general.architecture", arch_name(s.arch));
    gguf_set_val_str(g, "general.name", ("bench " + s.name).c_str());
    gguf_set_val_u32(g, "general.file_type", s.file_type);
    gguf_set_val_u32(g, "general.quantization_version", GGML_QNT_VERSION);
    u32("context_length", s.context_length);
    u32("embedding_length", s.n_embd);
    u32("block_count", s.n_layer);
    u32("attention.head_count", s.n_head);
    u32("attention.head_count_kv", s.n_head_kv);
    u32("attention.key_length", s.head_size);
    u32("attention.value_length", s.head_size);
    f32("attention.layer_norm_rms_epsilon", s.rms_eps);
    f32("rope.freq_base", s.rope_base);
    // Gemma 4 writes feed_forward_length as a per-layer array: 6144 for layers 0 to 14 and 12288
    // for layers 15 to 34.
    if (s.n_ff_shared_kv > 0) {
        std::vector<uint32_t> ff;
        for (int il = 0; il < s.n_layer; ++il) ff.push_back(static_cast<uint32_t>(s.layer_n_ff(il)));
        gguf_set_arr_data(g, key(s, "feed_forward_length").c_str(), GGUF_TYPE_UINT32, ff.data(), ff.size());
    } else {
        u32("feed_forward_length", s.n_ff);
    }
    if (s.arch == Arch::Llama) {
        u32("vocab_size", s.n_vocab);
        u32("rope.dimension_count", s.head_size);
        return;
    }
    u32("attention.sliding_window", s.sliding_window);
    // No bench shape sets rope_base_swa, so this writes the struct default of 10000.
    f32("rope.freq_base_swa", s.rope_base_swa);
    if (s.arch == Arch::Gemma3) return;

    std::vector<int8_t> swa;  // GGUF booleans are one byte
    // One flag per layer: 1 for sliding-window layers, 0 for every swa_period-th layer.
    for (int il = 0; il < s.n_layer; ++il) swa.push_back(s.is_swa(il) ? 1 : 0);
    gguf_set_arr_data(g, key(s, "attention.sliding_window_pattern").c_str(), GGUF_TYPE_BOOL, swa.data(), swa.size());
    u32("attention.shared_kv_layers", s.n_kv_shared_layers);
    u32("embedding_length_per_layer_input", s.n_embd_per_layer);
    u32("attention.key_length_swa", s.head_size_swa);
    u32("attention.value_length_swa", s.head_size_swa);
    // Full-attention heads rotate only part of each head; rope_freqs leaves the rest unrotated.
    u32("rope.dimension_count", s.head_size);
    u32("rope.dimension_count_swa", s.head_size_swa);
    f32("final_logit_softcapping", s.final_logit_softcap);
}

}  // namespace qvo::tools
