#include "script_tokens.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/unicode_text.h"

namespace qvo::tools {
namespace {

const std::string SPACE_MARK = "\xE2\x96\x81";  // U+2581

bool byte_level(const GgufVocab& vocab) { return vocab.model == "gpt2"; }

// GPT-2's table: printable bytes stand for themselves, the others for code points from 256.
const std::u32string& byte_chars() {
    static const std::u32string table = [] {
        std::u32string t(256, U'\0');
        char32_t next = 256;
        for (int b = 0; b < 256; ++b) {
            const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || b >= 174;
            t[static_cast<std::size_t>(b)] = printable ? static_cast<char32_t>(b) : next++;
        }
        return t;
    }();
    return table;
}

// The text a token stands for, so that tokens of line breaks alone can be told apart.
std::u32string decoded(const std::string& token, const GgufVocab& vocab) {
    std::u32string cps = code_points(token);
    if (byte_level(vocab)) {
        static const std::unordered_map<char32_t, char> byte_of = [] {
            std::unordered_map<char32_t, char> m;
            for (int b = 0; b < 256; ++b) m.emplace(byte_chars()[static_cast<std::size_t>(b)], static_cast<char>(b));
            return m;
        }();
        std::string bytes;
        for (const char32_t c : cps) {
            const auto it = byte_of.find(c);
            if (it == byte_of.end()) return cps;
            bytes.push_back(it->second);
        }
        return code_points(bytes);
    }
    std::replace(cps.begin(), cps.end(), U'\u2581', U' ');
    return cps;
}

bool usable(std::size_t id, const GgufVocab& vocab) {
    const int type = vocab.types[id];
    if (type != LLAMA_TOKEN_TYPE_NORMAL && type != LLAMA_TOKEN_TYPE_USER_DEFINED) return false;
    const auto as_int = static_cast<int32_t>(id);
    if (as_int == vocab.bos || as_int == vocab.eos || as_int == vocab.eot || as_int == vocab.pad) return false;
    const std::u32string text = decoded(vocab.tokens[id], vocab);
    return !text.empty() && !std::all_of(text.begin(), text.end(), [](char32_t c) { return c == U'\n' || c == U'\r'; });
}

}  // namespace

std::string vocab_spelling(const std::string& text, const GgufVocab& vocab) {
    if (byte_level(vocab)) {
        std::u32string out;
        for (const char c : text) out.push_back(byte_chars()[static_cast<unsigned char>(c)]);
        return to_utf8(out);
    }
    std::string out;
    for (const char c : text) out += c == ' ' ? SPACE_MARK : std::string(1, c);
    return out;
}

std::vector<int> spell_script(const std::string& script, const GgufVocab& vocab, int context, int max_distinct) {
    return spell_script(std::vector<ScriptPiece>{{script, {}}}, vocab, context, max_distinct);
}

std::vector<int> spell_script(const std::vector<ScriptPiece>& pieces, const GgufVocab& vocab, int context,
                              int max_distinct) {
    // The script as units (characters of its vocabulary spelling), each with the end of its piece.
    std::vector<std::string> units;
    std::vector<std::size_t> piece_end;
    std::vector<std::pair<std::size_t, std::size_t>> bounds;  // of each piece, in units
    for (const ScriptPiece& piece : pieces) {
        const std::size_t first = units.size();
        for (const char32_t c : code_points(vocab_spelling(piece.text, vocab))) units.push_back(to_utf8(std::u32string(1, c)));
        piece_end.resize(units.size(), units.size());
        bounds.emplace_back(first, units.size());
    }
    if (units.empty()) throw std::runtime_error("the script is empty");

    std::unordered_map<std::string, int> ids;
    std::size_t longest = 1;
    for (std::size_t id = 0; id < vocab.tokens.size(); ++id) {
        if (!usable(id, vocab)) continue;
        ids.emplace(vocab.tokens[id], static_cast<int>(id));
        longest = std::max(longest, code_points(vocab.tokens[id]).size());
    }

    // The tokens that spell units from `pos` on within its piece, longest first.
    auto options = [&](std::size_t pos) {
        std::vector<std::pair<int, std::size_t>> found;
        std::string text;
        for (std::size_t len = 1; len <= longest && pos + len <= piece_end[pos]; ++len) {
            text += units[pos + len - 1];
            if (const auto it = ids.find(text); it != ids.end()) found.emplace_back(it->second, len);
        }
        std::reverse(found.begin(), found.end());
        return found;
    };

    // A context is the current token and the `context` tokens before it, oldest first. Before
    // the answer the current token is the prompt's last one (outside the script), and the
    // tokens before it do not count.
    constexpr int OUTSIDE = -1, ANY = -2, END = -3;
    using Context = std::vector<int>;
    std::map<Context, int> follows;
    auto after = [](Context c, int token) {
        c.erase(c.begin());
        c.push_back(token);
        return c;
    };

    // The tokens that can still come from each position on: a rule for a context of other
    // tokens cannot decide whether the rest of the script can be spelled.
    std::vector<std::vector<std::pair<int, std::size_t>>> choices(units.size());
    std::vector<std::set<int>> ahead(units.size() + 1);
    // A piece with given tokens offers exactly those, each where it starts.
    std::vector<bool> given(units.size(), false);
    std::vector<std::vector<std::pair<int, std::size_t>>> fixed(units.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto [begin, end] = bounds[i];
        const ScriptPiece& piece = pieces[i];
        if (!piece.tokens.empty()) {
            std::size_t pos = begin;
            for (const int id : piece.tokens) {
                const std::string& want = vocab.tokens.at(static_cast<std::size_t>(id));
                std::string text;
                std::size_t len = 0;
                while (pos + len < end && text.size() < want.size()) text += units[pos + len++];
                if (text != want) throw std::runtime_error("a forced piece's tokens do not spell it");
                fixed[pos] = {{id, len}};
                pos += len;
            }
            if (pos != end) throw std::runtime_error("a forced piece's tokens do not spell it");
            for (std::size_t p = begin; p < end; ++p) given[p] = true;
        }
    }
    for (std::size_t pos = units.size(); pos-- > 0;) {
        choices[pos] = given[pos] ? fixed[pos] : options(pos);
        ahead[pos] = ahead[pos + 1];
        for (const auto& option : choices[pos]) ahead[pos].insert(option.first);
    }
    // Where the rest could not be spelled, with the rules that mattered there, so that
    // changing the spelling of an earlier, unrelated part does not search it again.
    std::set<std::vector<int>> dead_ends;
    auto state = [&](std::size_t pos, const Context& now) {
        std::vector<int> key{static_cast<int>(pos)};
        key.insert(key.end(), now.begin(), now.end());
        auto reachable = [&](int token) {
            return token < 0 || ahead[pos].count(token) || std::find(now.begin(), now.end(), token) != now.end();
        };
        for (const auto& [rule, next] : follows) {
            if (!std::all_of(rule.begin(), rule.end(), reachable)) continue;
            key.insert(key.end(), rule.begin(), rule.end());
            key.push_back(next);
        }
        return key;
    };

    struct Frame {
        std::size_t pos;
        Context now;  // the context before the token this frame chooses
        std::vector<int> state;
        std::size_t next = 0;
        bool added_rule = false;  // the choice made here set follows[now]
    };
    Context start(static_cast<std::size_t>(context) + 1, ANY);
    start.back() = OUTSIDE;
    std::vector<Frame> stack{{0, start, {}}};
    std::vector<int> chosen;
    auto undo = [&](Frame& f) {
        if (f.added_rule) follows.erase(f.now);
        f.added_rule = false;
        chosen.pop_back();
    };
    for (long steps = 0; !stack.empty() && steps < 300'000; ++steps) {
        Frame& top = stack.back();
        const auto rule = follows.find(top.now);
        if (top.pos == units.size() && (rule == follows.end() || rule->second == END)) {
            if (static_cast<int>(std::set<int>(chosen.begin(), chosen.end()).size()) > max_distinct)
                throw std::runtime_error("the script needs more than " + std::to_string(max_distinct) +
                                         " different tokens");
            return chosen;
        }
        static const std::vector<std::pair<int, std::size_t>> none;
        const auto& opts = top.pos < units.size() ? choices[top.pos] : none;
        if (top.next == 0 && top.pos < units.size()) {
            top.state = state(top.pos, top.now);
            if (dead_ends.count(top.state)) top.next = opts.size();
        }
        while (top.next < opts.size() && rule != follows.end() && rule->second != opts[top.next].first) ++top.next;
        if (top.next == opts.size()) {
            if (top.pos < units.size()) dead_ends.insert(top.state);
            stack.pop_back();
            if (!stack.empty()) undo(stack.back());
            continue;
        }
        const auto [id, len] = opts[top.next++];
        top.added_rule = follows.emplace(top.now, id).second;
        chosen.push_back(id);
        stack.push_back({top.pos + len, after(top.now, id), {}});
    }
    throw std::runtime_error("the script cannot be spelled so that each run of " + std::to_string(context + 1) + " tokens has one follower");
}

}  // namespace qvo::tools
