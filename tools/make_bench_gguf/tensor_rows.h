#pragma once
// Tensor contents made row by row in the tensor's own type, so that a multi-GiB model is
// written in seconds and never held in memory.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ggml.h>

namespace qvo::tools {

// xoshiro256**: fast, and the same stream for a seed on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t next();

private:
    uint64_t s_[4];
};

// A seed for one tensor, so that its contents depend on the model's seed and its name only.
uint64_t tensor_seed(uint64_t seed, const std::string& name);

// Random rows: whole quantised blocks drawn from a pool that ggml quantised once from
// normal noise of the given spread. Quantising every block would take minutes for a large
// model; drawing blocks keeps the scales sane and the values random at the speed of copying.
class RandomBlocks {
public:
    RandomBlocks(ggml_type type, float sigma, uint64_t seed);
    // Fills `out` with `n_blocks` blocks.
    void fill(uint8_t* out, std::size_t n_blocks, Rng& rng) const;

private:
    std::size_t block_bytes_;
    std::size_t pool_blocks_;
    std::vector<uint8_t> pool_;
};

// Rows of ne0 values with a few non-zero ones, quantised once per distinct row.
class SparseRows {
public:
    using Entries = std::vector<std::pair<int64_t, float>>;  // (column, value)
    SparseRows(ggml_type type, int64_t ne0) : type_(type), ne0_(ne0) {}
    const std::vector<uint8_t>& row(const Entries& entries);

private:
    ggml_type type_;
    int64_t ne0_;
    std::map<Entries, std::vector<uint8_t>> rows_;
};

// The bytes of an F32 tensor holding `values`.
std::vector<uint8_t> f32_bytes(const std::vector<float>& values);

// Writes the rows [first, first + count) of a tensor to `out`.
using RowSource = std::function<void(int64_t first, int64_t count, uint8_t* out)>;

// F32 rows of ne0 copies of `value`.
RowSource constant_rows(int64_t ne0, float value);

// Rows in `type` whose non-zero values `pick(row)` gives.
RowSource sparse_rows(ggml_type type, int64_t ne0, std::function<SparseRows::Entries(int64_t row)> pick);

}  // namespace qvo::tools
