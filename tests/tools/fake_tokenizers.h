#pragma once
// Small tokenizers in the two Hugging Face forms the model maker reads, written to a folder
// as tokenizer.json and tokenizer_config.json. Their merges are chosen so that the order in
// which they apply decides the result: "▁old" is "▁", "o", "ld" when (l, d) ranks before
// (o, l), as here, and "▁", "ol", "d" otherwise; likewise '":"' is '"', ':"', where the longest
// token first would give '":', '"'. The keys of a batch answer are whole tokens, as in real
// vocabularies.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/unicode_text.h"
#include "support/temp_dir.h"

namespace qvo::test {

inline void write_tokenizer(const std::filesystem::path& dir, const nlohmann::json& tokenizer, const nlohmann::json& config) {
    std::filesystem::create_directories(dir);
    write_file(dir / "tokenizer.json", tokenizer.dump());
    write_file(dir / "tokenizer_config.json", config.dump());
}

struct FakeTokenizer {
    nlohmann::json tokenizer;
    nlohmann::json config;
    int n_vocab = 0;
    int id(const std::string& token) const { return tokenizer["model"]["vocab"].at(token).get<int>(); }
};

// Merges that make `word` one token, letter by letter.
inline std::vector<std::pair<std::string, std::string>> word_merges(const std::string& word) {
    std::vector<std::pair<std::string, std::string>> merges;
    for (std::size_t i = 1; i < word.size(); ++i) merges.emplace_back(word.substr(0, i), word.substr(i, 1));
    return merges;
}

inline std::vector<std::pair<std::string, std::string>> answer_key_merges() {
    auto merges = word_merges("block_id");
    for (const auto& m : word_merges("translated")) merges.push_back(m);
    return merges;
}

// SentencePiece pieces with byte fallback, as Gemma's tokenizer.json.
inline FakeTokenizer sentencepiece_tokenizer() {
    using nlohmann::json;
    std::vector<std::string> tokens{"<pad>", "<eos>", "<bos>", "<unk>", "<start_of_turn>", "<end_of_turn>", "\n"};
    json added = json::array();
    for (int id = 0; id < 7; ++id)
        added.push_back({{"id", id}, {"content", tokens[static_cast<std::size_t>(id)]}, {"special", id < 6}});
    char byte[8];
    for (int b = 0; b < 256; ++b) {
        std::snprintf(byte, sizeof byte, "<0x%02X>", b);
        tokens.emplace_back(byte);
    }
    tokens.emplace_back("\xE2\x96\x81");  // U+2581, a blank
    for (char c = '!'; c <= '~'; ++c) tokens.emplace_back(1, c);
    for (const char* syllable : {"안", "녕", "세", "계", "다"}) tokens.emplace_back(syllable);
    std::vector<std::pair<std::string, std::string>> merges{
        {"H", "e"}, {"l", "l"}, {"ll", "o"}, {"He", "llo"}, {"\xE2\x96\x81", "w"}, {"o", "r"},
        {"\xE2\x96\x81w", "or"}, {"l", "d"}, {"\xE2\x96\x81wor", "ld"}, {"o", "l"}, {":", "\""}, {"\"", ":"}, {"{", "\""}};
    for (const auto& m : answer_key_merges()) merges.push_back(m);
    json merge_list = json::array();
    for (const auto& [left, right] : merges) {
        merge_list.push_back({left, right});
        tokens.push_back(left + right);
    }
    json vocab = json::object();
    for (std::size_t id = 0; id < tokens.size(); ++id) vocab[tokens[id]] = id;
    FakeTokenizer t;
    t.tokenizer = {{"added_tokens", added},
                   {"decoder", {{"type", "Sequence"}}},
                   {"model", {{"type", "BPE"}, {"byte_fallback", true}, {"vocab", vocab}, {"merges", merge_list}}}};
    t.config = {{"bos_token", "<bos>"}, {"eos_token", {{"content", "<end_of_turn>"}}}, {"unk_token", "<unk>"},
                {"pad_token", "<pad>"}, {"chat_template", "{{ bos_token }}"}};
    t.n_vocab = static_cast<int>(tokens.size());
    return t;
}

// Byte-level pieces (GPT-2's stand-ins for bytes) with merges as "left right", as Llama 3's.
inline FakeTokenizer byte_level_tokenizer() {
    using nlohmann::json;
    // Every byte: printable ones stand for themselves, the others for code points from 256
    // (a blank is U+0120, a line feed U+010A).
    std::vector<std::string> tokens;
    char32_t next = 256;
    for (int b = 0; b < 256; ++b) {
        const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174;
        tokens.push_back(to_utf8(std::u32string(1, printable ? static_cast<char32_t>(b) : next++)));
    }
    std::vector<std::pair<std::string, std::string>> merges{
        {"H", "e"}, {"l", "l"}, {"ll", "o"}, {"He", "llo"}, {"\xC4\xA0", "w"}, {"o", "r"}, {"\xC4\xA0w", "or"},
        {"l", "d"}, {"\xC4\xA0wor", "ld"}};
    for (const auto& m : answer_key_merges()) merges.push_back(m);
    json merge_list = json::array();
    for (const auto& [left, right] : merges) {
        merge_list.push_back(left + " " + right);
        tokens.push_back(left + right);
    }
    json vocab = json::object();
    for (std::size_t id = 0; id < tokens.size(); ++id) vocab[tokens[id]] = id;
    json added = json::array();
    for (const char* special : {"<|begin_of_text|>", "<|eot_id|>"}) {
        added.push_back({{"id", tokens.size()}, {"content", special}, {"special", true}});
        tokens.emplace_back(special);
    }
    FakeTokenizer t;
    t.tokenizer = {{"added_tokens", added},
                   {"decoder", {{"type", "ByteLevel"}}},
                   {"model", {{"type", "BPE"}, {"byte_fallback", false}, {"vocab", vocab}, {"merges", merge_list}}}};
    t.config = {{"bos_token", "<|begin_of_text|>"}, {"eos_token", "<|eot_id|>"}};
    t.n_vocab = static_cast<int>(tokens.size());
    return t;
}

}  // namespace qvo::test
