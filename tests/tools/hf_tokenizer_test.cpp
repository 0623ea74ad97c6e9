// The tokenizer conversion, checked through llama.cpp's own tokenisation of the written
// vocabulary: turn markers and added tokens stay whole, merges apply in their order whether
// they become SentencePiece scores or stay merges, and the special tokens come from the
// configuration in either of its forms.

#include "hf_tokenizer.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_gguf.h"
#include "fake_tokenizers.h"
#include "miniature_shapes.h"
#include "model_check.h"

namespace {

using qvo::test::FakeTokenizer;
using qvo::tools::Arch;
using qvo::tools::TokenizerStyle;

// convert writes the fake tokenizer to dir_/tokenizer and reads it back as a GGUF vocabulary.
// tokenize also writes a miniature model with that vocabulary to model.gguf, overwriting it on
// each call, and tokenizes through it.
class HfTokenizerTest : public testing::Test {
protected:
    qvo::tools::GgufVocab convert(const FakeTokenizer& t, TokenizerStyle style) {
        qvo::test::write_tokenizer(dir_ / "tokenizer", t.tokenizer, t.config);
        return qvo::tools::read_hf_tokenizer(dir_ / "tokenizer", style, t.n_vocab);
    }
    std::vector<int> tokenize(const FakeTokenizer& t, TokenizerStyle style, Arch arch, const std::string& text) {
        const std::filesystem::path model = dir_ / "model.gguf";
        qvo::tools::write_bench_gguf(model, qvo::test::miniature(arch, t.n_vocab), convert(t, style), {});
        return qvo::tools::tokenize(model, text);
    }

    qvo::test::TempDir dir_;
};

TEST_F(HfTokenizerTest, SentencePieceFormsTokenizeAsTheMergesSay) {
    const FakeTokenizer t = qvo::test::sentencepiece_tokenizer();
    // "old" becomes "▁", "o", "ld" because (l, d) comes before (o, l) in the merge list. " world"
    // joins fully through ▁w, or, ▁wor, ld, ▁world. "user" stays single letters, since no merge
    // joins them.
    const std::vector<int> expected{t.id("<start_of_turn>"), t.id("u"), t.id("s"), t.id("e"), t.id("r"), t.id("\n"),
                                    t.id("Hello"), t.id("\xE2\x96\x81"), t.id("o"), t.id("ld"),
                                    t.id("\xE2\x96\x81world"), t.id("<end_of_turn>")};
    // The same expected ids for both styles show that the merge order survives either conversion.
    for (const auto& [style, arch] : {std::pair{TokenizerStyle::SentencePiece, Arch::Gemma3},
                                      std::pair{TokenizerStyle::Gemma4, Arch::Gemma4}}) {
        EXPECT_EQ(tokenize(t, style, arch, "<start_of_turn>user\nHello old world<end_of_turn>"), expected)
            << static_cast<int>(style);
    }
}

TEST_F(HfTokenizerTest, ByteLevelFormTokenizesAsTheMergesSay) {
    const FakeTokenizer t = qvo::test::byte_level_tokenizer();
    // byte_level_tokenizer adds <|eot_id|> last, after the vocab map was built. t.id cannot find
    // it, and its id is the vocabulary size minus one.
    const int eot = t.n_vocab - 1;
    EXPECT_EQ(tokenize(t, TokenizerStyle::ByteLevel, Arch::Llama, "Hello world<|eot_id|>"),
              (std::vector<int>{t.id("Hello"), t.id("\xC4\xA0world"), eot}));
}

TEST_F(HfTokenizerTest, SpecialTokensAndTypesComeFromBothFiles) {
    const FakeTokenizer t = qvo::test::sentencepiece_tokenizer();
    const qvo::tools::GgufVocab v = convert(t, TokenizerStyle::SentencePiece);
    EXPECT_EQ(v.bos, t.id("<bos>"));
    EXPECT_EQ(v.eos, t.id("<end_of_turn>"));  // given as {"content": ...}
    EXPECT_EQ(v.eot, v.eos);
    EXPECT_EQ(v.unk, t.id("<unk>"));
    EXPECT_EQ(v.pad, t.id("<pad>"));
    EXPECT_EQ(v.chat_template, "{{ bos_token }}");
    // <start_of_turn> is a special added token (control). "\n" is added but not special
    // (user-defined). <0x0A> is a byte-fallback piece, and "He" is a merge result (normal).
    EXPECT_EQ(v.types[static_cast<std::size_t>(t.id("<start_of_turn>"))], LLAMA_TOKEN_TYPE_CONTROL);
    EXPECT_EQ(v.types[static_cast<std::size_t>(t.id("\n"))], LLAMA_TOKEN_TYPE_USER_DEFINED);
    EXPECT_EQ(v.types[static_cast<std::size_t>(t.id("<unk>"))], LLAMA_TOKEN_TYPE_UNKNOWN);
    EXPECT_EQ(v.types[static_cast<std::size_t>(t.id("<0x0A>"))], LLAMA_TOKEN_TYPE_BYTE);
    EXPECT_EQ(v.types[static_cast<std::size_t>(t.id("He"))], LLAMA_TOKEN_TYPE_NORMAL);
}

// Each call breaks one fit in turn: a vocabulary size one larger than the tokenizer's, a
// SentencePiece tokenizer read as byte-level, a byte-level one read as Gemma4, and a folder with
// no tokenizer files.
TEST_F(HfTokenizerTest, RefusesATokenizerThatDoesNotFit) {
    const FakeTokenizer spm = qvo::test::sentencepiece_tokenizer();
    const FakeTokenizer bytes = qvo::test::byte_level_tokenizer();
    qvo::test::write_tokenizer(dir_ / "spm", spm.tokenizer, spm.config);
    qvo::test::write_tokenizer(dir_ / "bytes", bytes.tokenizer, bytes.config);
    using qvo::tools::read_hf_tokenizer;
    EXPECT_THROW(read_hf_tokenizer(dir_ / "spm", TokenizerStyle::SentencePiece, spm.n_vocab + 1), std::runtime_error);
    EXPECT_THROW(read_hf_tokenizer(dir_ / "spm", TokenizerStyle::ByteLevel, spm.n_vocab), std::runtime_error);
    EXPECT_THROW(read_hf_tokenizer(dir_ / "bytes", TokenizerStyle::Gemma4, bytes.n_vocab), std::runtime_error);
    EXPECT_THROW(read_hf_tokenizer(dir_ / "missing", TokenizerStyle::Gemma4, bytes.n_vocab), std::runtime_error);
}

}  // namespace
