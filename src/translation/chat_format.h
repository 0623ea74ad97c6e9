#pragma once
// How a conversation is laid out for the loaded model: its turn markers and the texts that end
// its turn. Gemma's layout, the one the prompts were written for, is ours byte for byte;
// every other family is laid out by llama.cpp's built-in chat templates, chosen from the
// template in the model's metadata. Everything but `chat_format_of` is pure (llama.cpp
// formats templates without a model), so the choice is tested on template texts alone.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct llama_model;

namespace qvo {

// Gemma's end of turn; a model answering in Gemma's layout writes it when it is done.
inline constexpr std::string_view TURN_END = "<end_of_turn>";

enum class ChatRole { User, Assistant };

struct ChatTurn {
    ChatRole role = ChatRole::User;
    std::string text;
    bool operator==(const ChatTurn&) const = default;
};

// Who writes the turn markers: us, in Gemma's layout or in Gemma 4's (which this llama.cpp
// has no layout for), or llama.cpp from the model's template.
enum class ChatLayout { gemma, gemma4, model_template };

struct ChatFormat {
    // llama.cpp's name of the layout ("gemma", "llama3", "chatml", ...), for the log.
    std::string name = "gemma";
    ChatLayout layout = ChatLayout::gemma;
    // The template handed to llama.cpp (ChatLayout::model_template).
    std::string tmpl;
    // Generation ends before the first of these.
    std::vector<std::string> stop{std::string(TURN_END), "<bos>"};
    // Why Gemma's layout was chosen when the model's template did not say so; empty otherwise.
    std::string note;
};

// What the choice needs of a model: its chat template (none when it has no
// tokenizer.chat_template), its architecture, and the texts of its special tokens (empty when
// the vocabulary has no such token).
struct ModelChatInfo {
    std::optional<std::string> tmpl;
    std::string architecture;
    std::string bos, eos, eot;
};

// A model whose template llama.cpp cannot lay out: any prompt would be in some other
// family's format, so the model is refused at load instead.
class UnsupportedChatTemplate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gemma's layout for a model with no template, with Gemma's own template, or of a Gemma
// architecture whose template llama.cpp does not recognise; Gemma 4's layout for a template
// that writes Gemma 4's turn markers (<|turn>, <turn|>), thinking left off; otherwise the family
// llama.cpp recognises, its end-of-turn stops being those of the model's end-of-turn and
// end-of-sequence tokens that its layout writes after an answer, plus the beginning-of-sequence
// token. Throws UnsupportedChatTemplate for any other template.
ChatFormat chat_format_for(const ModelChatInfo& info);
ChatFormat chat_format_of(const llama_model* model);

// The turns laid out, followed by the opening of the assistant's turn.
std::string lay_out(const ChatFormat& format, const std::vector<ChatTurn>& turns);

// "llama3", or "gemma (the model names no chat template)": the log's wording.
std::string describe(const ChatFormat& format);

}  // namespace qvo
