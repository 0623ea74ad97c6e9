#include "translation/answer_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "translation/json_recovery.h"

namespace qvo {
namespace {

using PlainJson = nlohmann::json;

// Collects the objects of the top-level array as the parser meets them; the parser stops
// at the end of the prefix with an error, which is where the answer is being written.
class ElementCollector final : public nlohmann::json_sax<PlainJson> {
public:
    explicit ElementCollector(const std::vector<std::string>& text_keys) : text_keys_(text_keys) {}

    std::vector<StreamedText> found;
    bool awaiting_text = false;  // the open element's text key came, its value has not
    std::optional<int> open_id;  // of the element being written

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t n) override { return id_value(static_cast<double>(n)); }
    bool number_unsigned(number_unsigned_t n) override { return id_value(static_cast<double>(n)); }
    bool number_float(number_float_t n, const string_t&) override { return id_value(n); }
    bool binary(binary_t&) override { return value(); }

    bool string(string_t& s) override {
        if (in_element() && is_text_key()) text_ = s;
        if (in_element() && is_id_key()) {
            try {
                std::size_t used = 0;
                const int id = std::stoi(s, &used);
                if (used == s.size()) open_id = id;
            } catch (const std::exception&) {
            }
        }
        return value();
    }

    bool start_object(std::size_t) override {
        ++depth_;
        if (in_element()) reset_element();
        return true;
    }
    bool key(string_t& k) override {
        key_ = k;
        awaiting_text = in_element() && is_text_key();
        return true;
    }
    bool end_object() override {
        if (in_element() && open_id && text_) found.push_back({*open_id, *text_, true});
        if (in_element()) reset_element();
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // A cut-off element whose text is whole already.
        if (in_element() && open_id && text_) found.push_back({*open_id, *text_, false});
        return false;
    }

    bool in_element() const { return depth_ == 2; }

private:
    bool value() {
        awaiting_text = false;
        return true;
    }
    bool id_value(double n) {
        if (in_element() && is_id_key() && std::floor(n) == n && std::abs(n) < 1e9) open_id = static_cast<int>(n);
        return value();
    }
    bool is_text_key() const { return std::find(text_keys_.begin(), text_keys_.end(), key_) != text_keys_.end(); }
    bool is_id_key() const { return key_ == "block_id" || key_ == "id"; }
    void reset_element() {
        open_id.reset();
        text_.reset();
        awaiting_text = false;
    }

    const std::vector<std::string>& text_keys_;
    int depth_ = 0;
    std::string key_;
    std::optional<std::string> text_;
};

// The last quote of `text` that no backslash escapes.
std::optional<std::size_t> last_open_quote(std::string_view text) {
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] != '"') continue;
        std::size_t slashes = 0;
        while (slashes < i && text[i - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) return i;
    }
    return std::nullopt;
}

// The decoded beginning of a string whose opening quote is at `quote`, when it is a value
// (a colon before it). An escape cut in the middle is left for the next token to finish.
std::optional<std::string> partial_string(std::string_view text, std::size_t quote) {
    std::size_t before = quote;
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1]))) --before;
    if (before == 0 || text[before - 1] != ':') return std::nullopt;
    std::string_view content = text.substr(quote + 1);
    for (int cut = 0; cut <= 6 && cut <= static_cast<int>(content.size()); ++cut) {
        if (auto decoded = decode_json_string(content.substr(0, content.size() - static_cast<std::size_t>(cut))))
            return decoded;
    }
    return std::nullopt;
}

}  // namespace

std::vector<StreamedText> streamed_translations(std::string_view answer, const std::vector<std::string>& text_keys) {
    const std::size_t start = answer.find('[');
    if (start == std::string_view::npos) return {};
    const std::string_view array = answer.substr(start);
    ElementCollector collector(text_keys);
    const bool whole = PlainJson::sax_parse(array.begin(), array.end(), &collector, nlohmann::detail::input_format_t::json,
                                       false);
    std::vector<StreamedText> out = std::move(collector.found);
    if (whole || !collector.in_element() || !collector.awaiting_text || !collector.open_id) return out;
    if (const auto quote = last_open_quote(array)) {
        if (auto text = partial_string(array, *quote)) out.push_back({*collector.open_id, std::move(*text), false});
    }
    return out;
}

}  // namespace qvo
