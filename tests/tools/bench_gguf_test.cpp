// Models written by the benchmark model maker, at miniature sizes of each architecture and
// loaded by the real llama.cpp: a script model answers the program's own requests with its
// script, both as a plain completion and held to the batch shape (the frame forced in
// batches), and random weights follow the seed.

#include "bench_gguf.h"

#include <string>

#include <gtest/gtest.h>

#include "fake_tokenizers.h"
#include "hf_tokenizer.h"
#include "miniature_shapes.h"
#include "model_check.h"
#include "support/temp_dir.h"
#include "translation/llama_engine.h"
#include "translation/llm_translator.h"
#include "translation/prompts.h"

namespace {

using qvo::tools::Arch;
using qvo::tools::TokenizerStyle;

// Two blocks in the shape the program asks for; their keys repeat, so a token alone or with
// one before it cannot tell how to go on.
const std::string SCRIPT = R"([{"block_id":1,"translated":"안녕"},{"block_id":2,"translated":"세계다"}])";

std::string request(int block_id, const std::string& source) {
    return qvo::build_batch_request(qvo::build_instructions("en", "ko", ""), "",
                                    qvo::build_payload({{block_id, source}}));
}

class BenchGgufTest : public testing::Test {
protected:
    std::filesystem::path write(Arch arch, const std::string& script, uint64_t seed, const std::string& name) {
        const bool bytes = arch == Arch::Llama;
        const qvo::test::FakeTokenizer t = bytes ? qvo::test::byte_level_tokenizer() : qvo::test::sentencepiece_tokenizer();
        qvo::test::write_tokenizer(dir_ / "tokenizer", t.tokenizer, t.config);
        const TokenizerStyle style = bytes ? TokenizerStyle::ByteLevel
                                           : arch == Arch::Gemma3 ? TokenizerStyle::SentencePiece : TokenizerStyle::Gemma4;
        const qvo::tools::GgufVocab vocab = qvo::tools::read_hf_tokenizer(dir_ / "tokenizer", style, t.n_vocab);
        const qvo::tools::ModelShape shape = qvo::test::miniature(arch, t.n_vocab);
        qvo::tools::BenchGgufOptions options = script.empty() ? qvo::tools::BenchGgufOptions{}
                                                              : qvo::tools::script_options(shape, vocab, script, dir_ / "vocab.gguf");
        options.seed = seed;
        const std::filesystem::path path = dir_ / name;
        qvo::tools::write_bench_gguf(path, shape, vocab, options);
        return path;
    }

    qvo::test::TempDir dir_;
};

qvo::TranslationBlock block(int id, const std::string& text) {
    qvo::TranslationBlock b;
    b.block_id = id;
    b.source_text = text;
    return b;
}

TEST_F(BenchGgufTest, ScriptModelsAnswerTheProgramsRequestsWithTheirScript) {
    for (const Arch arch : {Arch::Llama, Arch::Gemma3, Arch::Gemma4}) {
        SCOPED_TRACE(qvo::tools::arch_name(arch));
        const std::filesystem::path model = write(arch, SCRIPT, 1, "script.gguf");
        qvo::ModelLoadParams params;
        params.path = model.string();
        params.n_ctx = 4096;
        params.n_threads = 1;
        const auto engine = qvo::LlamaEngine::load(params);
        // The program's default temperature samples; the script must still win every token.
        EXPECT_EQ(engine->complete({request(1, "The ancient door creaks open."), 256, 0.1f, {}}), SCRIPT);
        // A second request reuses the first one's prefix and only evaluates the rest.
        EXPECT_EQ(engine->complete({request(7, "Someone is standing in the doorway."), 256, 0.1f, {}}), SCRIPT);
        EXPECT_GT(engine->last_stats().reused_tokens, 0);

        // Held to the shape, the model writes only the translations; a request for the first
        // block alone ends after it.
        qvo::TranslatorSettings settings;
        settings.model_path = model.string();
        settings.n_ctx = 4096;
        settings.n_threads = 1;
        qvo::LlmTranslator translator(dir_ / "cache.db", settings);
        translator.init_local_gguf();
        EXPECT_EQ(translator.translate_blocks({block(1, "Hello"), block(2, "World")}, true),
                  (qvo::BatchResult{{1, "안녕"}, {2, "세계다"}}));
        EXPECT_EQ(translator.translate_blocks({block(1, "Hello")}, true), (qvo::BatchResult{{1, "안녕"}}));
    }
}

TEST_F(BenchGgufTest, RandomWeightsFollowTheSeed) {
    const std::string first = qvo::test::read_file(write(Arch::Gemma4, "", 7, "a.gguf"));
    EXPECT_EQ(qvo::test::read_file(write(Arch::Gemma4, "", 7, "b.gguf")), first);
    EXPECT_NE(qvo::test::read_file(write(Arch::Gemma4, "", 8, "c.gguf")), first);
    // Random weights keep activations finite: the model generates.
    EXPECT_NO_THROW(qvo::tools::greedy_answer(dir_ / "a.gguf", "<start_of_turn>user\nHello<end_of_turn>\n", 8));
}

TEST_F(BenchGgufTest, AnInterruptedWriteLeavesNoModelFile) {
    const qvo::test::FakeTokenizer t = qvo::test::sentencepiece_tokenizer();
    qvo::test::write_tokenizer(dir_ / "tokenizer", t.tokenizer, t.config);
    const auto vocab = qvo::tools::read_hf_tokenizer(dir_ / "tokenizer", TokenizerStyle::SentencePiece, t.n_vocab);
    const std::filesystem::path path = dir_ / "missing-folder" / "model.gguf";
    EXPECT_THROW(qvo::tools::write_bench_gguf(path, qvo::test::miniature(Arch::Gemma3, t.n_vocab), vocab, {}),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
}

}  // namespace
