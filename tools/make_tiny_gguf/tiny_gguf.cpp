/*
 * Writes a small F32 GGUF of the llama architecture, with two layers and four heads, and a
 * SentencePiece-style vocabulary of control, byte and printable ASCII tokens. Without a script,
 * every matrix is normal noise. With one, the script is cut into unique multi-character tokens
 * appended to the vocabulary. The embedding and output matrices then point each chain token at the
 * next piece, and the last piece at the end token. Zeroed attention output and down projections
 * keep each block from changing the residual stream. The order is: vocabulary, matrices, then a
 * Writer sized for every tensor, metadata, tensors and file.
 */
#include "tiny_gguf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <ggml.h>
#include <gguf.h>

#include "gguf_vocab.h"

namespace qvo::tools {
namespace {

constexpr int N_HEAD = 4;
// Writer counts three global tensors plus nine per layer, which matches what write_tiny_gguf adds.
constexpr int N_LAYER = 2;

const std::string SPACE_MARK = "\xE2\x96\x81";  // U+2581, how SentencePiece spells a blank

std::vector<std::string> utf8_chars(const std::string& text) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: 'é' is C3 A9, and 0xC3 has top bits 110, so it
        // takes two bytes.
        const std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        chars.push_back(text.substr(i, len));
        i += len;
    }
    return chars;
}

std::string join(const std::vector<std::string>& chars, std::size_t from, std::size_t count) {
    std::string out;
    // Blanks become SPACE_MARK so that a piece matches the vocabulary's spelling; from + count
    // must not pass the end.
    for (std::size_t i = from; i < from + count; ++i) out += chars[i] == " " ? SPACE_MARK : chars[i];
    return out;
}

// Splits the script into pieces of two or more characters, none repeated: the model's next
// token depends only on the current one, so a repeated piece would loop.
std::vector<std::string> script_pieces(const std::string& script) {
    const std::vector<std::string> chars = utf8_chars(script);
    if (chars.size() < 2) throw std::runtime_error("script must have at least two characters");
    std::vector<std::string> pieces;
    std::set<std::string> used;
    std::size_t pos = 0;
    while (pos < chars.size()) {
        // Pieces take three characters, but one is added when only a single character would
        // remain. With 7 characters the pieces are 3 then 4; with 4 characters there is one piece
        // of 4.
        std::size_t len = std::min<std::size_t>(3, chars.size() - pos);
        if (chars.size() - pos - len == 1) ++len;  // never leave a single character behind
        while (used.count(join(chars, pos, len)) && pos + len < chars.size()) ++len;
        const std::string piece = join(chars, pos, len);
        if (used.count(piece)) throw std::runtime_error("script cannot be spelled with unique tokens");
        used.insert(piece);
        pieces.push_back(piece);
        pos += len;
    }
    return pieces;
}

// The first three tokens are added first, because EOS_ID and write_metadata refer to ids 0, 1 and
// 2.
GgufVocab base_vocab(const std::vector<std::string>& special_tokens) {
    GgufVocab v;
    v.add("<unk>", LLAMA_TOKEN_TYPE_UNKNOWN);
    v.add("<s>", LLAMA_TOKEN_TYPE_CONTROL);
    v.add("</s>", LLAMA_TOKEN_TYPE_CONTROL);
    // Eight bytes hold "<0xFF>" plus its terminator.
    char name[8];
    for (int b = 0; b < 256; ++b) {
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        v.add(name, LLAMA_TOKEN_TYPE_BYTE);
    }
    for (const std::string& token : special_tokens) v.add(token, LLAMA_TOKEN_TYPE_CONTROL);
    v.add(SPACE_MARK, LLAMA_TOKEN_TYPE_NORMAL);
    for (char c = '!'; c <= '~'; ++c) v.add(std::string(1, c), LLAMA_TOKEN_TYPE_NORMAL);
    return v;
}

constexpr int EOS_ID = 2;

// Row-major rows x cols floats, zero-initialised.
class Matrix {
public:
    // The vector is value-initialised to zero, so any output row never set gives a logit of zero.
    Matrix(int rows, int cols) : cols_(cols), data_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {}
    float operator()(int r, int c) const { return data_[index(r, c)]; }
    // `row` must have exactly cols_ values; there is no bounds check.
    void set_row(int r, const std::vector<float>& row) { std::copy(row.begin(), row.end(), data_.begin() + static_cast<std::ptrdiff_t>(index(r, 0))); }

private:
    std::size_t index(int r, int c) const { return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c); }
    int cols_;
    std::vector<float> data_;
};

std::vector<float> random_unit(std::mt19937& rng, int n_embd) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n_embd));
    float norm = 0.0f;
    for (float& x : v) {
        x = normal(rng);
        norm += x * x;
    }
    // Dividing by the L2 norm makes the vector unit length.
    for (float& x : v) x /= std::sqrt(norm);
    return v;
}

class Writer {
public:
    explicit Writer(std::size_t floats) : gguf_(gguf_init_empty()) {
        const std::size_t tensors = 3 + 9 * N_LAYER;
        // The size is the tensor data plus per-tensor overhead and 64 bytes of slack each.
        // `floats` must cover every tensor added later, or allocation fails.
        ggml_init_params params{floats * sizeof(float) + tensors * (ggml_tensor_overhead() + 64), nullptr, false};
        ctx_ = ggml_init(params);
        if (!ctx_ || !gguf_) throw std::runtime_error("cannot allocate GGUF context");
    }
    // Both contexts are freed on every exit, including when a tensor add or the file write throws.
    ~Writer() {
        gguf_free(gguf_);
        ggml_free(ctx_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    gguf_context* gguf() { return gguf_; }

    // A tensor of ne0 x ne1 floats (ne1 rows of ne0), filled by `fill(row, col)`.
    void tensor(const std::string& name, int ne0, int ne1, const std::function<float(int, int)>& fill) {
        ggml_tensor* t = ne1 == 1 ? ggml_new_tensor_1d(ctx_, GGML_TYPE_F32, ne0)
                                  : ggml_new_tensor_2d(ctx_, GGML_TYPE_F32, ne0, ne1);
        ggml_set_name(t, name.c_str());
        auto* data = static_cast<float*>(t->data);
        for (int r = 0; r < ne1; ++r)
            for (int c = 0; c < ne0; ++c) data[static_cast<std::size_t>(r) * ne0 + c] = fill(r, c);
        gguf_add_tensor(gguf_, t);
    }

private:
    gguf_context* gguf_;
    ggml_context* ctx_ = nullptr;
};

// vocab arrives by value, so the fields set here do not reach the caller's copy.
void write_metadata(gguf_context* g, GgufVocab vocab, const TinyGgufOptions& o) {
    gguf_set_val_str(g, "general.architecture", "llama");
    gguf_set_val_str(g, "general.name", "tiny");
    gguf_set_val_u32(g, "llama.context_length", static_cast<uint32_t>(o.context_length));
    gguf_set_val_u32(g, "llama.embedding_length", static_cast<uint32_t>(o.n_embd));
    gguf_set_val_u32(g, "llama.block_count", N_LAYER);
    gguf_set_val_u32(g, "llama.feed_forward_length", static_cast<uint32_t>(o.n_ff));
    gguf_set_val_u32(g, "llama.attention.head_count", N_HEAD);
    gguf_set_val_u32(g, "llama.attention.head_count_kv", N_HEAD);
    gguf_set_val_f32(g, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
    // This is the head dimension: n_embd 64 gives 16.
    gguf_set_val_u32(g, "llama.rope.dimension_count", static_cast<uint32_t>(o.n_embd / N_HEAD));

    vocab.model = "llama";
    vocab.scores.assign(vocab.tokens.size(), 0.0f);
    vocab.unk = 0;
    vocab.bos = 1;
    vocab.eos = 2;
    vocab.add_space_prefix = false;
    vocab.chat_template = o.chat_template;
    write_vocab(g, vocab);
}

}  // namespace

void write_tiny_gguf(const std::filesystem::path& path, const TinyGgufOptions& options) {
    GgufVocab vocab = base_vocab(options.special_tokens);
    std::vector<int> chain;
    if (!options.script.empty())
        for (const std::string& piece : script_pieces(options.script)) chain.push_back(vocab.add(piece, LLAMA_TOKEN_TYPE_NORMAL));
    const int n_vocab = static_cast<int>(vocab.tokens.size());
    const int n_embd = options.n_embd;
    const int n_ff = options.n_ff;
    // n_embd must split evenly across four heads: 64 is accepted and 66 is rejected.
    if (n_embd < N_HEAD || n_embd % N_HEAD != 0 || n_ff < 1) throw std::runtime_error("invalid model size");

    std::mt19937 rng(options.seed);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    using Fill = std::function<float(int, int)>;
    // Every Fill draws from one shared rng in the order tensors are written. Script mode draws its
    // unit vectors first, so its noise differs from random mode under the same seed.
    auto noise = [&](float scale) -> Fill { return [&rng, &normal, scale](int, int) { return normal(rng) * scale; }; };
    auto value = [](float v) -> Fill { return [v](int, int) { return v; }; };

    // Script model: attention and feed-forward add nothing to the residual stream, so the
    // hidden state is the current token's embedding, and the output matrix points each chain
    // token at its successor. Tokens outside the chain share one embedding that points at
    // the first piece, so any prompt starts the script.
    Matrix embed(n_vocab, n_embd), out(n_vocab, n_embd);
    if (!chain.empty()) {
        const std::vector<float> shared = random_unit(rng, n_embd);
        // Every token starts with the shared vector, so all prompt tokens look alike; chain rows
        // are then overwritten.
        for (int t = 0; t < n_vocab; ++t) embed.set_row(t, shared);
        // After the final RMS norm the hidden state is roughly the unit embedding times
        // sqrt(n_embd). The target's logit is therefore about 4*sqrt(n_embd), e.g. 32 for n_embd
        // 64.
        const float gain = 4.0f;
        auto point = [&](int to, const std::vector<float>& from) {
            std::vector<float> row(from);
            for (float& x : row) x *= gain;
            out.set_row(to, row);
        };
        // The shared embedding points at the first piece, so any prompt of non-chain tokens starts
        // the script.
        point(chain.front(), shared);
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const std::vector<float> own = random_unit(rng, n_embd);
            embed.set_row(chain[k], own);
            // The last piece points at EOS_ID, which ends the answer.
            point(k + 1 < chain.size() ? chain[k + 1] : EOS_ID, own);
        }
    }
    const bool script = !chain.empty();

    const auto e = static_cast<std::size_t>(n_embd), f = static_cast<std::size_t>(n_ff);
    // The count covers embedding and output at n_vocab*e each, output_norm at e, and, per layer,
    // four e*e attention matrices, three e*f feed-forward matrices and two norms.
    Writer w(2 * static_cast<std::size_t>(n_vocab) * e + e + N_LAYER * (4 * e * e + 3 * e * f + 2 * e));
    write_metadata(w.gguf(), vocab, options);
    if (script) {
        w.tensor("token_embd.weight", n_embd, n_vocab, [&](int r, int c) { return embed(r, c); });
        w.tensor("output.weight", n_embd, n_vocab, [&](int r, int c) { return out(r, c); });
    } else {
        w.tensor("token_embd.weight", n_embd, n_vocab, noise(0.5f));
        w.tensor("output.weight", n_embd, n_vocab, noise(0.5f));
    }
    w.tensor("output_norm.weight", n_embd, 1, value(1.0f));
    for (int l = 0; l < N_LAYER; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        w.tensor(p + "attn_norm.weight", n_embd, 1, value(1.0f));
        w.tensor(p + "attn_q.weight", n_embd, n_embd, noise(0.1f));
        w.tensor(p + "attn_k.weight", n_embd, n_embd, noise(0.1f));
        w.tensor(p + "attn_v.weight", n_embd, n_embd, noise(0.1f));
        // Only attention output and ffn_down are zeroed in script mode; queries, keys, values,
        // gate and up stay random.
        w.tensor(p + "attn_output.weight", n_embd, n_embd, script ? value(0.0f) : noise(0.1f));
        w.tensor(p + "ffn_norm.weight", n_embd, 1, value(1.0f));
        w.tensor(p + "ffn_gate.weight", n_embd, n_ff, noise(0.1f));
        w.tensor(p + "ffn_up.weight", n_embd, n_ff, noise(0.1f));
        w.tensor(p + "ffn_down.weight", n_ff, n_embd, script ? value(0.0f) : noise(0.1f));
    }
    // The false argument writes the tensor data as well as the metadata.
    if (!gguf_write_to_file(w.gguf(), path.string().c_str(), false))
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace qvo::tools
