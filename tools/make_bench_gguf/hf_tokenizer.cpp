/*
 * Turns a Hugging Face tokenizer.json and tokenizer_config.json into a GgufVocab.
 * read_hf_tokenizer first checks the BPE kind against the style and lays tokens out by id from the
 * model vocab and added tokens. It then marks token types and either turns merges into
 * SentencePiece scores or copies them as "left right" strings. Finally it resolves special-token
 * ids and the chat template from the config. Read and parse failures name the file. JSON access
 * errors during conversion are rethrown naming tokenizer.json.
 */
#include "hf_tokenizer.h"

#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace qvo::tools {
namespace {

using nlohmann::json;

json read_json(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened throws before parsing, naming the path.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

// Special tokens in tokenizer_config.json are either the text or {"content": text}.
std::string token_text(const json& config, const char* name) {
    const auto it = config.find(name);
    // A missing or null entry yields an empty string, which id_of maps to -1, so that special
    // token is not written.
    if (it == config.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // An object without "content" also yields an empty string.
    return it->value("content", "");
}

// Merges are "left right" strings in older files and [left, right] pairs in newer ones.
std::pair<std::string, std::string> merge_pair(const json& m) {
    if (m.is_array() && m.size() == 2) return {m[0].get<std::string>(), m[1].get<std::string>()};
    const std::string s = m.get<std::string>();
    // The search starts at index 1 so that a left piece that is itself a space still splits. For
    // example, "  b" gives " " and "b".
    const std::size_t space = s.find(' ', 1);
    if (space == std::string::npos) throw std::runtime_error("malformed merge: " + s);
    return {s.substr(0, space), s.substr(space + 1)};
}

void check_kind(const json& tok, TokenizerStyle style) {
    const json& model = tok.at("model");
    // Byte-level is judged by the decoder type, and SentencePiece style by the model's
    // byte_fallback flag.
    const bool byte_level = tok.value("decoder", json::object()).value("type", "") == "ByteLevel";
    const bool byte_fallback = model.value("byte_fallback", false);
    if (model.value("type", "") != "BPE") throw std::runtime_error("tokenizer.json: not a BPE model");
    if (style == TokenizerStyle::ByteLevel && !byte_level)
        throw std::runtime_error("tokenizer.json: not a byte-level BPE tokenizer, which this shape needs");
    if (style != TokenizerStyle::ByteLevel && !byte_fallback)
        throw std::runtime_error("tokenizer.json: not a SentencePiece-style BPE tokenizer, which this shape needs");
}

}  // namespace

GgufVocab read_hf_tokenizer(const std::filesystem::path& dir, TokenizerStyle style, int n_vocab) {
    const json tok = read_json(dir / "tokenizer.json");
    const json config = read_json(dir / "tokenizer_config.json");
    try {
        check_kind(tok, style);
        GgufVocab v;
        const auto n = static_cast<std::size_t>(n_vocab);
        v.tokens.resize(n);
        v.types.assign(n, LLAMA_TOKEN_TYPE_NORMAL);
        std::vector<bool> seen(n, false);
        // Ids outside 0..n_vocab-1 are ignored, which drops added tokens above the shape. A later
        // placement at the same id overwrites an earlier one, so added tokens win over the vocab
        // entry.
        auto place = [&](int id, const std::string& text) {
            if (id < 0 || id >= n_vocab) return;
            v.tokens[static_cast<std::size_t>(id)] = text;
            seen[static_cast<std::size_t>(id)] = true;
        };
        for (const auto& [text, id] : tok.at("model").at("vocab").items()) place(id.get<int>(), text);
        for (const json& added : tok.value("added_tokens", json::array())) {
            const int id = added.at("id").get<int>();
            place(id, added.at("content").get<std::string>());
            // An added token above the shape has no slot whose type could be set.
            if (id >= n_vocab) continue;
            // Added tokens are matched in the raw text before the model runs, as llama.cpp does
            // with control and user-defined tokens.
            v.types[static_cast<std::size_t>(id)] =
                added.value("special", false) ? LLAMA_TOKEN_TYPE_CONTROL : LLAMA_TOKEN_TYPE_USER_DEFINED;
        }
        // Every id from 0 to n_vocab-1 must have been placed by the vocab or the added tokens.
        for (std::size_t id = 0; id < n; ++id)
            if (!seen[id]) throw std::runtime_error("no token with id " + std::to_string(id) + "; the shape needs " +
                                                    std::to_string(n_vocab) + " tokens");

        std::unordered_map<std::string, int> ids;
        // emplace keeps the first id for duplicate texts, so id_of returns the lowest id with that
        // text.
        for (std::size_t id = 0; id < n; ++id) ids.emplace(v.tokens[id], static_cast<int>(id));
        auto id_of = [&](const std::string& text) {
            const auto it = ids.find(text);
            return text.empty() || it == ids.end() ? -1 : it->second;
        };

        if (style != TokenizerStyle::ByteLevel) {
            // Both non-byte-level styles mark "<0xNN>" pieces as byte tokens.
            static const std::regex byte_token("<0x[0-9A-Fa-f]{2}>");
            for (std::size_t id = 0; id < n; ++id)
                if (std::regex_match(v.tokens[id], byte_token)) v.types[id] = LLAMA_TOKEN_TYPE_BYTE;
        }
        v.unk = id_of(token_text(config, "unk_token"));
        // The unknown type is set after byte marking, so it overrides a byte type on the same id.
        if (v.unk >= 0) v.types[static_cast<std::size_t>(v.unk)] = LLAMA_TOKEN_TYPE_UNKNOWN;

        const json& merges = tok.at("model").at("merges");
        if (style == TokenizerStyle::SentencePiece) {
            // SentencePiece merges the adjacent pair whose joined piece scores highest, so a
            // piece scores minus the rank of the first merge that makes it. Pieces no merge
            // makes (single characters, added tokens) are never formed by merging.
            v.scores.assign(n, -1e9f);
            // The rank advances for every merge, including those whose joined piece is not in the
            // vocabulary, so scores keep the merges' true ranks.
            float rank = 0.0f;
            for (const json& m : merges) {
                const auto [left, right] = merge_pair(m);
                const int id = id_of(left + right);
                // Only a higher score replaces the stored one, so a piece keeps its earliest
                // merge. For example, merges ranked 5 and 9 that both make it give -5.
                if (id >= 0 && v.scores[static_cast<std::size_t>(id)] < -rank) v.scores[static_cast<std::size_t>(id)] = -rank;
                rank += 1.0f;
            }
            v.model = "llama";
            // Here add_space_prefix is written explicitly as false.
            v.add_space_prefix = false;
        } else {
            v.merges.reserve(merges.size());
            for (const json& m : merges) {
                const auto [left, right] = merge_pair(m);
                v.merges.push_back(left + " " + right);
            }
            v.model = style == TokenizerStyle::Gemma4 ? "gemma4" : "gpt2";
            // Gemma4 pairs with its own pre-tokenizer and byte-level with llama-bpe.
            v.pre = style == TokenizerStyle::Gemma4 ? "gemma4" : "llama-bpe";
            if (style == TokenizerStyle::Gemma4) v.add_space_prefix = false;
        }

        v.bos = id_of(token_text(config, "bos_token"));
        v.eos = id_of(token_text(config, "eos_token"));
        v.pad = id_of(token_text(config, "pad_token"));
        // An eos token is required; the others stay -1 and are left out when absent.
        if (v.eos < 0) throw std::runtime_error("tokenizer_config.json names no known eos_token");
        // Instruction-tuned models end a turn with their eos_token.
        v.eot = v.eos;
        // Absent keys default to adding BOS and not adding EOS.
        v.add_bos = config.value("add_bos_token", true);
        v.add_eos = config.value("add_eos_token", false);
        const json chat_template = config.value("chat_template", json());
        if (chat_template.is_string()) {
            v.chat_template = chat_template.get<std::string>();
        } else if (chat_template.is_array()) {
            // In the array form, the entry named "default" supplies the template; with several
            // such entries, the last wins. With none, the template stays empty and is not written.
            for (const json& named : chat_template)
                if (named.value("name", "") == "default") v.chat_template = named.value("template", "");
        }
        return v;
    } catch (const json::exception& e) {
        // Only JSON exceptions are converted; runtime_errors thrown above pass through unchanged.
        throw std::runtime_error((dir / "tokenizer.json").string() + ": " + e.what());
    }
}

}  // namespace qvo::tools
