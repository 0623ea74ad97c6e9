#include "translation/chat_format.h"

#include <algorithm>

#include <llama.h>

#include "core/unicode_text.h"

namespace qvo {
namespace {

// A conversation shaped like the retry's, in texts no template contains. The blanks around
// them and the system turn (which our prompts never send) tell apart the families that differ
// only in trimming a turn or in placing a system prompt.
constexpr std::string_view PROBE_ANSWER = "qvo-probe-answer";
constexpr std::string_view PROBE_NEXT_USER = "qvo-probe-user-2";
const std::vector<llama_chat_message> PROBE{{"system", " qvo-probe-system "},
                                            {"user", " qvo-probe-user-1 "},
                                            {"assistant", " qvo-probe-answer "},
                                            {"user", " qvo-probe-user-2 "}};

// nullopt when llama.cpp does not recognise the template.
std::optional<std::string> apply_template(const char* tmpl, const std::vector<llama_chat_message>& chat) {
    const int32_t size = llama_chat_apply_template(tmpl, chat.data(), chat.size(), true, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    llama_chat_apply_template(tmpl, chat.data(), chat.size(), true, out.data(), size);
    return out;
}

// The library tells which family it recognised only by how it lays a conversation out; the
// built-in whose layout of the probe is the same is that family.
std::string family_name(const std::string& probe_layout) {
    std::vector<const char*> names(static_cast<std::size_t>(llama_chat_builtin_templates(nullptr, 0)));
    llama_chat_builtin_templates(names.data(), names.size());
    const auto same = std::find_if(names.begin(), names.end(),
                                   [&](const char* name) { return apply_template(name, PROBE) == probe_layout; });
    return same == names.end() ? "unnamed" : *same;
}

// The model's own end-of-turn and end-of-sequence texts that its layout writes after an
// answer; then its beginning of sequence, which starts no answer.
std::vector<std::string> stops_of(const std::string& probe_layout, const ModelChatInfo& info) {
    std::vector<std::string> stop;
    const auto add = [&stop](const std::string& text) {
        if (!text.empty() && std::find(stop.begin(), stop.end(), text) == stop.end()) stop.push_back(text);
    };
    const std::size_t answer = probe_layout.find(PROBE_ANSWER);
    if (answer != std::string::npos) {
        const std::size_t from = answer + PROBE_ANSWER.size();
        const std::string after_answer = probe_layout.substr(from, probe_layout.find(PROBE_NEXT_USER, from) - from);
        for (const std::string* marker : {&info.eot, &info.eos})
            if (!marker->empty() && after_answer.find(*marker) != std::string::npos) add(*marker);
    }
    add(info.bos);
    return stop;
}

ChatFormat gemma_because(std::string note) {
    ChatFormat format;
    format.note = std::move(note);
    return format;
}

std::string excerpt(const std::string& text) {
    std::string out = text.substr(0, 60);
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out + (text.size() > out.size() ? "..." : "");
}

std::string gemma_layout(const std::vector<ChatTurn>& turns) {
    std::string out;
    for (const ChatTurn& turn : turns)
        out += std::string("<start_of_turn>") + (turn.role == ChatRole::User ? "user" : "model") + "\n" + turn.text +
               std::string(TURN_END) + "\n";
    return out + "<start_of_turn>model\n";
}

// As Gemma 4's template writes a conversation without a system turn and with thinking off:
// each turn's text trimmed between its markers, and the model's turn opened with an empty
// thought, so the answer starts at once.
constexpr std::string_view GEMMA4_TURN_END = "<turn|>";

std::string gemma4_layout(const std::vector<ChatTurn>& turns) {
    std::string out;
    for (const ChatTurn& turn : turns)
        out += std::string("<|turn>") + (turn.role == ChatRole::User ? "user" : "model") + "\n" + trimmed(turn.text) +
               std::string(GEMMA4_TURN_END) + "\n";
    return out + "<|turn>model\n<|channel>thought\n<channel|>";
}

bool writes_gemma4_markers(const std::string& tmpl) {
    return tmpl.find("<|turn>") != std::string::npos && tmpl.find(GEMMA4_TURN_END) != std::string::npos;
}

}  // namespace

ChatFormat chat_format_for(const ModelChatInfo& info) {
    if (!info.tmpl || info.tmpl->empty()) return gemma_because("the model names no chat template");
    if (writes_gemma4_markers(*info.tmpl)) {
        ChatFormat format;
        format.name = "gemma4";
        format.layout = ChatLayout::gemma4;
        format.stop = {std::string(GEMMA4_TURN_END)};
        if (!info.bos.empty()) format.stop.push_back(info.bos);
        return format;
    }
    const std::optional<std::string> probe = apply_template(info.tmpl->c_str(), PROBE);
    if (!probe) {
        // Gemma 4 writes its turns with markers this llama.cpp has no layout for; the Gemma
        // layout is what the default model has always been given.
        if (info.architecture.starts_with("gemma"))
            return gemma_because("llama.cpp does not recognise its template; the Gemma layout for architecture " +
                                 info.architecture);
        throw UnsupportedChatTemplate("the model's chat template is none that llama.cpp can lay out (it begins \"" +
                                      excerpt(*info.tmpl) +
                                      "\"), so no prompt in the model's own format can be made");
    }
    std::string name = family_name(*probe);
    if (name == "gemma") return {};
    ChatFormat format;
    format.name = std::move(name);
    format.layout = ChatLayout::model_template;
    format.tmpl = *info.tmpl;
    format.stop = stops_of(*probe, info);
    return format;
}

ChatFormat chat_format_of(const llama_model* model) {
    ModelChatInfo info;
    if (const char* tmpl = llama_model_chat_template(model, nullptr)) info.tmpl = tmpl;
    char architecture[64] = "";
    if (llama_model_meta_val_str(model, "general.architecture", architecture, sizeof architecture) >= 0)
        info.architecture = architecture;
    const llama_vocab* vocab = llama_model_get_vocab(model);
    const auto text = [vocab](llama_token token) {
        return token == LLAMA_TOKEN_NULL ? std::string() : std::string(llama_vocab_get_text(vocab, token));
    };
    info.bos = text(llama_vocab_bos(vocab));
    info.eos = text(llama_vocab_eos(vocab));
    info.eot = text(llama_vocab_eot(vocab));
    return chat_format_for(info);
}

std::string lay_out(const ChatFormat& format, const std::vector<ChatTurn>& turns) {
    if (format.layout == ChatLayout::gemma) return gemma_layout(turns);
    if (format.layout == ChatLayout::gemma4) return gemma4_layout(turns);
    std::vector<llama_chat_message> chat;
    for (const ChatTurn& turn : turns)
        chat.push_back({turn.role == ChatRole::User ? "user" : "assistant", turn.text.c_str()});
    std::optional<std::string> out = apply_template(format.tmpl.c_str(), chat);
    if (!out) throw std::runtime_error("the " + format.name + " chat template could not lay out the prompt");
    return *std::move(out);
}

std::string describe(const ChatFormat& format) {
    return format.note.empty() ? format.name : format.name + " (" + format.note + ")";
}

}  // namespace qvo
