/*
 * Makes tensor bytes directly in a tensor's own ggml type. A per-tensor seed is derived from the
 * model seed and the tensor's name. A xoshiro generator picks whole blocks from a pool of normal
 * noise that was quantised once. Sparse rows are quantised once per distinct entry list and then
 * cached. Each RowSource closure writes any range of rows on demand, so a caller can stream a
 * tensor in chunks of its choosing.
 */
#include "tensor_rows.h"

#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>

namespace qvo::tools {
namespace {

// This is the splitmix64 step: it advances x by a fixed odd constant and mixes the result. It is
// used only to expand one seed into the four xoshiro state words.
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// k must lie in 1..63, because a shift by 64 is undefined; the callers use 7 and 45.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr std::size_t POOL_BLOCKS = 1 << 14;

}  // namespace

// Each state word takes the next splitmix output, so the four words differ even though they come
// from one seed.
Rng::Rng(uint64_t seed) {
    for (uint64_t& s : s_) s = splitmix(seed);
}

uint64_t Rng::next() {
    // The result is read from s_[1] before the state update below, as xoshiro256** requires.
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// The model seed is folded into the FNV offset basis, so the same name hashes differently under
// each seed.
uint64_t tensor_seed(uint64_t seed, const std::string& name) {
    uint64_t h = 0xCBF29CE484222325ULL ^ seed;  // FNV-1a over the name
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return h;
}

RandomBlocks::RandomBlocks(ggml_type type, float sigma, uint64_t seed)
    : block_bytes_(ggml_type_size(type)), pool_blocks_(POOL_BLOCKS) {
    const auto block = static_cast<std::size_t>(ggml_blck_size(type));
    std::mt19937_64 gen(seed);
    std::normal_distribution<float> normal(0.0f, sigma);
    std::vector<float> values(pool_blocks_ * block);
    // The pool holds 16384 blocks' worth of values, drawn once per RandomBlocks.
    for (float& v : values) v = normal(gen);
    pool_.resize(pool_blocks_ * block_bytes_);
    // Quantised as one row per block, which every type accepts.
    ggml_quantize_chunk(type, values.data(), pool_.data(), 0, static_cast<int64_t>(pool_blocks_),
                        static_cast<int64_t>(block), nullptr);
}

void RandomBlocks::fill(uint8_t* out, std::size_t n_blocks, Rng& rng) const {
    for (std::size_t i = 0; i < n_blocks; ++i) {
        // pool_blocks_ is 16384, a power of two, so the modulo keeps the low 14 bits of each draw.
        const std::size_t pick = rng.next() % pool_blocks_;
        std::memcpy(out + i * block_bytes_, pool_.data() + pick * block_bytes_, block_bytes_);
    }
}

// The cache is keyed by the exact entry vector, so the same entries in another order are quantised
// and stored again. The returned reference stays valid because std::map nodes never move.
const std::vector<uint8_t>& SparseRows::row(const Entries& entries) {
    if (const auto it = rows_.find(entries); it != rows_.end()) return it->second;
    std::vector<float> values(static_cast<std::size_t>(ne0_), 0.0f);
    for (const auto& [column, value] : entries) {
        // The check throws before anything is cached, so a bad column leaves the cache unchanged.
        if (column < 0 || column >= ne0_) throw std::runtime_error("row column out of range");
        // When a column appears twice, the later entry wins.
        values[static_cast<std::size_t>(column)] = value;
    }
    std::vector<uint8_t> bytes(ggml_row_size(type_, ne0_));
    ggml_quantize_chunk(type_, values.data(), bytes.data(), 0, 1, ne0_, nullptr);
    return rows_.emplace(entries, std::move(bytes)).first->second;
}

std::vector<uint8_t> f32_bytes(const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

RowSource constant_rows(int64_t ne0, float value) {
    const std::vector<uint8_t> row = f32_bytes(std::vector<float>(static_cast<std::size_t>(ne0), value));
    // The row is captured by value, so the source owns it. `first` is ignored since every row is
    // the same, and `out` must hold count*ne0*4 bytes.
    return [row](int64_t, int64_t count, uint8_t* out) {
        for (int64_t r = 0; r < count; ++r) std::memcpy(out + static_cast<std::size_t>(r) * row.size(), row.data(), row.size());
    };
}

RowSource sparse_rows(ggml_type type, int64_t ne0, std::function<SparseRows::Entries(int64_t row)> pick) {
    // The SparseRows lives in a shared_ptr, so every copy of the returned std::function shares one
    // cache. `pick` receives the absolute row index first + r.
    auto rows = std::make_shared<SparseRows>(type, ne0);
    const std::size_t row_bytes = ggml_row_size(type, ne0);
    return [rows, row_bytes, pick = std::move(pick)](int64_t first, int64_t count, uint8_t* out) {
        for (int64_t r = 0; r < count; ++r) {
            const std::vector<uint8_t>& bytes = rows->row(pick(first + r));
            std::memcpy(out + static_cast<std::size_t>(r) * row_bytes, bytes.data(), row_bytes);
        }
    };
}

}  // namespace qvo::tools
