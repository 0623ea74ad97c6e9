#pragma once
// Each architecture of the benchmark models at a few hundred dimensions and a handful of
// layers, with the features that make it what it is (sliding-window and full layers, shared
// key-value layers, per-layer embeddings, partial rotation, Llama 3's frequency scaling), so
// the real llama.cpp runs them in milliseconds.

#include "model_shapes.h"

namespace qvo::test {

inline tools::ModelShape miniature(tools::Arch arch, int n_vocab) {
    tools::ModelShape s;
    s.name = "miniature";
    s.arch = arch;
    s.n_vocab = n_vocab;
    s.n_embd = 512;
    s.n_layer = 9;
    s.context_length = 4096;
    s.weight_type = GGML_TYPE_Q4_0;
    s.embd_type = GGML_TYPE_Q6_K;
    s.n_ff = 1024;
    switch (arch) {
        case tools::Arch::Llama:
            s.n_head = 4;
            s.n_head_kv = 2;
            s.head_size = 64;
            s.rope_base = 500000.0f;
            s.llama3_rope_factor = 32.0f;
            s.rms_eps = 1e-5f;
            break;
        case tools::Arch::Gemma3:
            s.n_head = 2;
            s.n_head_kv = 1;
            s.head_size = s.head_size_swa = 128;
            s.swa_period = 6;
            s.sliding_window = 512;
            s.rope_base = 1e6f;
            s.embd_type = GGML_TYPE_Q8_0;
            break;
        case tools::Arch::Gemma4:
            s.n_layer = 10;
            s.n_head = 2;
            s.n_head_kv = 1;
            s.head_size = 256;
            s.head_size_swa = 128;
            s.swa_period = 5;
            s.sliding_window = 512;
            s.n_ff = 512;
            s.n_ff_shared_kv = 1024;
            s.n_kv_shared_layers = 5;  // the last two layers with keys and values: sliding, then full
            s.n_embd_per_layer = 256;
            s.rotary_fraction_full = 0.25f;
            s.rope_base = 1e6f;
            s.final_logit_softcap = 30.0f;
            break;
    }
    return s;
}

}  // namespace qvo::test
