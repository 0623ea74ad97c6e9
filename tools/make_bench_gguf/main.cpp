// make_bench_gguf <shape> <out.gguf> --tokenizer <package dir> [--seed N] [--script TEXT]
// make_bench_gguf --list      (shape names and tensor sizes in MiB)
//
// Writes a random-weight model of a published shape with its real tokenizer, then checks it
// with llama.cpp: the vocabulary must tokenise sample texts as the reference tokenizer does,
// and a script model must answer a request with exactly its script.

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "bench_gguf.h"
#include "hf_tokenizer.h"
#include "model_check.h"

namespace {

namespace fs = std::filesystem;
using namespace qvo::tools;

TokenizerStyle style_of(Arch arch) {
    switch (arch) {
        case Arch::Llama: return TokenizerStyle::ByteLevel;
        case Arch::Gemma3: return TokenizerStyle::SentencePiece;
        case Arch::Gemma4: return TokenizerStyle::Gemma4;
    }
    return TokenizerStyle::SentencePiece;
}

int usage() {
    std::fprintf(stderr, "usage: make_bench_gguf <shape> <out.gguf> --tokenizer <dir> [--seed N] [--script TEXT]\n"
                         "       make_bench_gguf --list\n");
    return 2;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        // Name and the size of its tensors in MiB, so that callers can check the free space.
        for (const ModelShape& s : bench_shapes()) {
            std::size_t bytes = 0;
            for (const TensorSpec& t : tensor_plan(s)) bytes += ggml_row_size(t.type, t.ne0) * static_cast<std::size_t>(t.ne1);
            std::printf("%s %zu\n", s.name.c_str(), bytes >> 20);
        }
        return 0;
    }
    if (argc < 3) return usage();
    const ModelShape* shape = find_shape(argv[1]);
    if (!shape) {
        std::fprintf(stderr, "make_bench_gguf: unknown shape %s (--list names them)\n", argv[1]);
        return 2;
    }
    const fs::path out = argv[2];
    fs::path tokenizer;
    BenchGgufOptions options;
    std::string script;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--tokenizer") tokenizer = argv[i + 1];
        else if (flag == "--seed") options.seed = std::stoull(argv[i + 1]);
        else if (flag == "--script") script = argv[i + 1];
        else return usage();
    }
    if (tokenizer.empty() || argc % 2 == 0) return usage();

    try {
        const auto start = std::chrono::steady_clock::now();
        const GgufVocab vocab = read_hf_tokenizer(tokenizer, style_of(shape->arch), shape->n_vocab);
        if (!script.empty()) {
            const uint64_t seed = options.seed;
            options = script_options(*shape, vocab, script, out.string() + ".vocab.part");
            options.seed = seed;
        }
        write_bench_gguf(out, *shape, vocab, options);
        const double written = seconds_since(start);
        try {
            check_reference_tokens(out, shape->arch);
            if (!script.empty()) {
                const int limit = static_cast<int>(options.script.size()) + 8;
                const std::string answer = greedy_answer(out, sample_prompt(), limit);
                if (answer != script) throw std::runtime_error("the model answers \"" + answer + "\" instead of its script");
            }
        } catch (...) {
            fs::remove(out);
            throw;
        }
        std::printf("%s: %.0f MiB written in %.1f s, checked in %.1f s", out.filename().string().c_str(),
                    static_cast<double>(fs::file_size(out)) / (1 << 20), written, seconds_since(start) - written);
        if (!script.empty())
            std::printf("; answers its script in %zu tokens (its tokenizer makes %zu of the text), each following "
                        "from the %d before it",
                        options.script.size(), tokenize(out, script).size(), options.context);
        std::printf("\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_gguf: %s\n", e.what());
        return 1;
    }
    return 0;
}
