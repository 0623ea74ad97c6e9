/*
 * Builds benchmark GGUF files. The metadata (hyper-parameters, vocabulary and tensor layout) is
 * assembled in a gguf_context over no-alloc ggml tensors. Tensor data is then streamed straight to
 * a .part file in chunks, with zeros up to each tensor's GGUF offset, and renamed at the end. A
 * tensor takes its rows from the ScriptPlan when one exists and supplies them. Otherwise
 * plain_rows gives ones for norm and scale tensors, computed rope frequencies, or random blocks
 * from per-type shared pools. script_options chooses the script context by trying the longest
 * first, tokenising forced parts through a scratch vocabulary-only file.
 */
#include "bench_gguf.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <ggml.h>
#include <gguf.h>

#include "model_check.h"
#include "script_parts.h"
#include "script_plan.h"
#include "script_tokens.h"
#include "tensor_rows.h"

namespace qvo::tools {
namespace {

namespace fs = std::filesystem;

// Spread of the random weights: small enough that activations stay far from overflow in
// every architecture, including Llama's un-normalised residual stream.
constexpr float WEIGHT_SIGMA = 0.02f;

// These deleters let unique_ptr free the GGUF and ggml contexts on every throw path.
struct GgufDeleter {
    void operator()(gguf_context* g) const { gguf_free(g); }
};
struct GgmlDeleter {
    void operator()(ggml_context* c) const { ggml_free(c); }
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One pool of random blocks per type, shared by the tensors of that type.
class BlockPools {
public:
    explicit BlockPools(uint64_t seed) : seed_(seed) {}
    // Each pool is created on first request and seeded with seed_ ^ type, so tensors of one type
    // share blocks while types differ. The returned shared_ptr keeps a pool alive inside RowSource
    // lambdas.
    std::shared_ptr<const RandomBlocks> get(ggml_type type) {
        auto& pool = pools_[type];
        if (!pool) pool = std::make_shared<RandomBlocks>(type, WEIGHT_SIGMA, seed_ ^ static_cast<uint64_t>(type));
        return pool;
    }

private:
    uint64_t seed_;
    std::map<ggml_type, std::shared_ptr<const RandomBlocks>> pools_;
};

RowSource random_rows(const TensorSpec& t, BlockPools& pools, uint64_t seed) {
    auto blocks = pools.get(t.type);
    // The Rng is seeded from the tensor's name and shared by the lambda across chunk calls, so
    // later chunks continue the stream rather than repeating it.
    auto rng = std::make_shared<Rng>(tensor_seed(seed, t.name));
    // This is the number of blocks per row; divisibility is checked in write_bench_gguf. For
    // example, ne0 4096 with 32-element blocks gives 128. The lambda ignores the first row index,
    // so the output depends only on the call sequence.
    const auto per_row = static_cast<std::size_t>(t.ne0 / ggml_blck_size(t.type));
    return [blocks, rng, per_row](int64_t, int64_t count, uint8_t* out) {
        blocks->fill(out, per_row * static_cast<std::size_t>(count), *rng);
    };
}

RowSource plain_rows(const TensorSpec& t, const ModelShape& shape, BlockPools& pools, uint64_t seed) {
    switch (t.role) {
        case Role::RopeFreqs: {
            const std::vector<uint8_t> bytes = f32_bytes(rope_freqs(shape));
            // The bytes are computed once and copied whole on each call, ignoring first and count.
            return [bytes](int64_t, int64_t, uint8_t* out) { std::copy(bytes.begin(), bytes.end(), out); };
        }
        case Role::Norm:
        case Role::AttnNorm:
        case Role::AttnQNorm:
        case Role::FfnNorm:
        case Role::FfnPostNorm:
        case Role::PerLayerPostNorm:
        // Multiplicative norm and scale weights are all ones, an identity scale.
        case Role::OutputScale: return constant_rows(t.ne0, 1.0f);
        default: return random_rows(t, pools, seed);
    }
}

void write_zeros(std::FILE* f, std::size_t n) {
    // Zeros are written in pieces of at most 64 bytes; n of 0 writes nothing.
    static const char zeros[64] = {};
    while (n > 0) {
        const std::size_t k = std::min(n, sizeof zeros);
        if (std::fwrite(zeros, 1, k, f) != k) throw std::runtime_error("write failed");
        n -= k;
    }
}

}  // namespace

void write_vocab_gguf(const fs::path& path, const ModelShape& shape, const GgufVocab& vocab) {
    std::unique_ptr<gguf_context, GgufDeleter> g(gguf_init_empty());
    if (!g) throw std::runtime_error("cannot allocate a GGUF context");
    write_hparams(g.get(), shape);
    write_vocab(g.get(), vocab);
    if (!gguf_write_to_file(g.get(), path.string().c_str(), false)) throw std::runtime_error("cannot write " + path.string());
}

BenchGgufOptions script_options(const ModelShape& shape, const GgufVocab& vocab, const std::string& script,
                                const fs::path& scratch) {
    const std::vector<ScriptPart> parts = script_parts(script);
    std::vector<std::string> forced;
    for (const ScriptPart& part : parts)
        if (part.forced) forced.push_back(part.text);
    std::vector<std::vector<int>> forced_tokens;
    if (!forced.empty()) {
        // llama.cpp tokenises through a vocabulary-only file at scratch. The file is removed on
        // both success and failure.
        write_vocab_gguf(scratch, shape, vocab);
        try {
            forced_tokens = tokenize_answer_pieces(scratch, forced);
        } catch (...) {
            fs::remove(scratch);
            throw;
        }
        fs::remove(scratch);
    }
    std::vector<ScriptPiece> pieces;
    std::size_t next = 0;
    // next advances only on forced parts, pairing each with its own token list. Unforced parts get
    // an empty list.
    for (const ScriptPart& part : parts) pieces.push_back({part.text, part.forced ? forced_tokens[next++] : std::vector<int>{}});

    BenchGgufOptions o;
    o.end_token = vocab.eot;
    // Contexts are tried from the longest down, for example 4, 3, 2, 1, and the first that
    // spell_script accepts wins. A failure is swallowed except at context 1, which rethrows.
    for (o.context = ScriptPlan::max_context(shape); o.context >= 1; --o.context) {
        try {
            o.script = spell_script(pieces, vocab, o.context, ScriptPlan::max_distinct_tokens(shape, o.context));
            return o;
        } catch (const std::exception&) {
            if (o.context == 1) throw;
        }
    }
    // This is reached only when max_context is below 1, so the loop body never runs.
    throw std::runtime_error(shape.name + " has too few layers for a script model");
}

void write_bench_gguf(const fs::path& path, const ModelShape& shape, const GgufVocab& vocab,
                      const BenchGgufOptions& options) {
    // The tokenizer must have exactly the shape's vocabulary size.
    if (static_cast<int>(vocab.tokens.size()) != shape.n_vocab)
        throw std::runtime_error("the tokenizer has " + std::to_string(vocab.tokens.size()) + " tokens; " +
                                 shape.name + " has " + std::to_string(shape.n_vocab));
    const std::vector<TensorSpec> plan = tensor_plan(shape);
    std::optional<ScriptPlan> script;
    // Building the ScriptPlan before any file work makes a script that does not fit throw before a
    // .part file exists.
    if (!options.script.empty()) script.emplace(shape, options.script, options.end_token, options.context);

    std::unique_ptr<gguf_context, GgufDeleter> g(gguf_init_empty());
    // With no_alloc set, the context holds only tensor headers, sized at one overhead per tensor
    // plus slack. Weight data is never held in memory.
    ggml_init_params params{plan.size() * ggml_tensor_overhead() + 1024, nullptr, true};
    std::unique_ptr<ggml_context, GgmlDeleter> ctx(ggml_init(params));
    if (!g || !ctx) throw std::runtime_error("cannot allocate a GGUF context");
    write_hparams(g.get(), shape);
    write_vocab(g.get(), vocab);
    for (const TensorSpec& t : plan) {
        // Rows must be whole blocks for the row size and for random_rows' block count.
        if (t.ne0 % ggml_blck_size(t.type) != 0)
            throw std::runtime_error(t.name + ": rows of " + std::to_string(t.ne0) + " do not fill " + ggml_type_name(t.type) + " blocks");
        ggml_tensor* tensor = t.ne1 == 1 ? ggml_new_tensor_1d(ctx.get(), t.type, t.ne0)
                                         : ggml_new_tensor_2d(ctx.get(), t.type, t.ne0, t.ne1);
        ggml_set_name(tensor, t.name.c_str());
        gguf_add_tensor(g.get(), tensor);
    }

    const fs::path part = path.string() + ".part";
    BlockPools pools(options.seed);
    try {
        std::unique_ptr<std::FILE, FileCloser> f(std::fopen(part.string().c_str(), "wb"));
        if (!f) throw std::runtime_error("cannot write " + part.string());
        // gguf_get_tensor_offset is relative to the end of this metadata, hence the meta.size()
        // added to start below.
        std::vector<uint8_t> meta(gguf_get_meta_size(g.get()));
        gguf_get_meta_data(g.get(), meta.data());
        if (std::fwrite(meta.data(), 1, meta.size(), f.get()) != meta.size()) throw std::runtime_error("write failed");

        // written tracks the file position so the gap before each tensor can be zero-filled.
        std::size_t written = meta.size();
        std::vector<uint8_t> buffer;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const TensorSpec& t = plan[i];
            const std::size_t start = meta.size() + gguf_get_tensor_offset(g.get(), static_cast<int64_t>(i));
            write_zeros(f.get(), start - written);
            // When the script plan supplies rows for this tensor, they take precedence over plain
            // rows.
            std::optional<RowSource> rows = script ? script->rows(t) : std::nullopt;
            const RowSource source = rows ? *rows : plain_rows(t, shape, pools, options.seed);
            const std::size_t row_bytes = ggml_row_size(t.type, t.ne0);
            // Chunks hold about 8 MiB of rows, at least one. For example, 8192-byte rows give 1024
            // rows per chunk.
            const int64_t chunk = std::max<int64_t>(1, static_cast<int64_t>((8u << 20) / row_bytes));
            for (int64_t first = 0; first < t.ne1; first += chunk) {
                const int64_t count = std::min(chunk, t.ne1 - first);
                buffer.resize(static_cast<std::size_t>(count) * row_bytes);
                source(first, count, buffer.data());
                if (std::fwrite(buffer.data(), 1, buffer.size(), f.get()) != buffer.size())
                    throw std::runtime_error("write failed: " + part.string());
            }
            // This is the end of this tensor's data, from which the next gap is measured.
            written = start + static_cast<std::size_t>(t.ne1) * row_bytes;
        }
        // fflush's result is checked here because FileCloser ignores fclose's result.
        if (std::fflush(f.get()) != 0) throw std::runtime_error("write failed: " + part.string());
    } catch (...) {
        std::error_code ec;
        // The error_code overload keeps a cleanup failure from replacing the exception being
        // rethrown.
        fs::remove(part, ec);
        throw;
    }
    // The rename happens only after every byte is written, so path never holds a partial model.
    fs::rename(part, path);
}

}  // namespace qvo::tools
