/*
 * Pulls translations out of loosely formed model answers. parse_repaired_json_candidates tries the
 * whole text as JSON, then balanced bracket slices ranked by whether they mention a translation
 * key and by length, each read as is and then with stray backslashes doubled. The first accepted
 * read is returned with its mode and confidence. recover_translation_objects is the looser scan:
 * flat objects with a numeric block_id and a string under a target key. The regex pieces are also
 * exported, so the failure analysis reads objects the same way.
 */
#include "translation/json_recovery.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <QRegularExpression>
#include <QString>

#include "core/unicode_text.h"

namespace qvo {
namespace {

// Model answers keep no key order; qvo::Json (ordered) is for our own files.
using AnswerJson = nlohmann::json;

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// True for a non-empty array where at least one element is an object holding any of the keys; the
// other elements may be anything.
bool is_translated_array(const AnswerJson& value, const std::vector<std::string>& keys) {
    if (!value.is_array() || value.empty()) return false;
    return std::any_of(value.begin(), value.end(), [&](const AnswerJson& element) {
        return element.is_object() &&
               std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return element.contains(k); });
    });
}

std::size_t char_count(const std::string& text) {
    // Counts bytes that are not UTF-8 continuation bytes, i.e. code points: "é" is two bytes but
    // one character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool mentions_a_key(const std::string& candidate, const std::vector<std::string>& keys) {
    // A case-insensitive substring test on the raw slice, so "ko" also matches inside any word
    // containing those letters.
    const QString lowered = to_qstring(candidate).toLower();
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return lowered.contains(QString::fromStdString(k)); });
}

ArrayRecovery accepted(AnswerJson array, const char* mode, double confidence) {
    return {std::move(array), std::string(mode), confidence, true};
}

}  // namespace

std::vector<std::string> target_keys(std::string_view target_lang) {
    // Only the language code is lower-cased; for target "EN" the list ends in "en", and a Korean
    // target lists "ko" twice.
    return {"translated", "translated_text", "ko", to_qstring(target_lang).toLower().toStdString()};
}

std::optional<AnswerJson> parse_json(std::string_view text) {
    // With exceptions off, bad input or trailing text after the value gives a discarded value
    // instead of throwing.
    AnswerJson value = AnswerJson::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::string> decode_json_string(std::string_view content) {
    std::string literal;
    literal.reserve(content.size() + 2);
    // Wrapping the content in quotes lets the JSON parser do the unescaping; an unescaped quote
    // inside the content makes it fail.
    literal.append("\"").append(content).append("\"");
    const std::optional<AnswerJson> value = parse_json(literal);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::string repair_json_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] != '\\') continue;
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        const bool simple = next != '\0' && std::string_view("\"\\/bfnrt").find(next) != std::string_view::npos;
        const bool unicode = next == 'u' && i + 5 < text.size() && is_hex(text[i + 2]) && is_hex(text[i + 3]) &&
                             is_hex(text[i + 4]) && is_hex(text[i + 5]);
        if (!simple && !unicode) out.push_back('\\');
    }
    return out;
}

std::vector<std::string> extract_candidate_arrays(std::string_view text) {
    std::vector<std::string> candidates;
    std::size_t pos = 0;
    while ((pos = text.find('[', pos)) != std::string_view::npos) {
        int depth = 1;
        std::size_t i = pos + 1;
        // Brackets are counted without regard to strings, so a "[" inside quoted text also opens a
        // level.
        for (; i < text.size() && depth > 0; ++i) {
            if (text[i] == '[') ++depth;
            else if (text[i] == ']') --depth;
        }
        if (depth == 0) {
            candidates.emplace_back(text.substr(pos, i - pos));
            // The scan resumes past a closed slice, so arrays nested in it are not listed
            // separately: `[1,[2]] [3]` gives `[1,[2]]` and `[3]`.
            pos = i;
        } else {
            ++pos;  // unclosed: arrays nested inside it may still close
        }
    }
    return candidates;
}

ArrayRecovery parse_repaired_json_candidates(std::string_view text, std::string_view target_lang,
                                             const ArrayFilter& usable) {
    // Empty text gives the default result: not accepted, no mode, confidence 0.
    if (text.empty()) return {};
    const std::vector<std::string> keys = target_keys(target_lang);
    const auto answers = [&](const std::optional<AnswerJson>& value) {
        // The caller's filter runs only on arrays that already hold a translation key.
        return value && is_translated_array(*value, keys) && (!usable || usable(*value));
    };
    if (const auto whole = parse_json(text); answers(whole)) return accepted(*whole, "direct_json", DIRECT_JSON_CONFIDENCE);

    struct Candidate {
        std::string text;
        bool has_key;
        std::size_t length;
    };
    std::vector<Candidate> candidates;
    for (std::string& c : extract_candidate_arrays(text)) {
        const bool has_key = mentions_a_key(c, keys);
        const std::size_t length = char_count(c);
        candidates.push_back({std::move(c), has_key, length});
    }
    // The prompt's own example often comes first in an answer; the slice that names a
    // translation member, and then the longest, is the real output.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // The sort is stable, so candidates tied on key and length keep their order in the text.
        if (a.has_key != b.has_key) return a.has_key;
        return a.length > b.length;
    });
    for (const Candidate& c : candidates) {
        if (const auto plain = parse_json(c.text); answers(plain))
            return accepted(*plain, "sliced_array", SLICED_ARRAY_CONFIDENCE);
        // Repair is tried per candidate, so a higher-ranked slice that parses only after repair
        // beats a lower-ranked one that parses as is.
        if (const auto repaired = parse_json(repair_json_escapes(c.text)); answers(repaired))
            return accepted(*repaired, "repaired_escaped_array", REPAIRED_ARRAY_CONFIDENCE);
    }
    return {};
}

std::vector<std::string> flat_object_slices(std::string_view text) {
    // Matches brace pairs with no brace between them, so in `{"a":{"b":1}}` only the inner object
    // is found; matches never overlap.
    static const QRegularExpression flat_object(QStringLiteral("\\{[^{}]*\\}"));
    std::vector<std::string> slices;
    auto it = flat_object.globalMatch(to_qstring(text));
    while (it.hasNext()) slices.push_back(it.next().captured(0).toStdString());
    return slices;
}

std::optional<std::string> block_id_digits(std::string_view slice) {
    // Only unsigned digits match, so a negative or quoted id gives nullopt; later block_id members
    // in the slice are ignored.
    static const QRegularExpression block_id(QStringLiteral("\"block_id\"\\s*:\\s*([0-9]+)"));
    const QRegularExpressionMatch m = block_id.match(to_qstring(slice));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toStdString();
}

std::optional<StringMember> string_member(std::string_view slice, std::string_view key) {
    const QRegularExpression re(QStringLiteral("\"%1\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\[^\\n])*)\"")
                                    .arg(QRegularExpression::escape(to_qstring(key))));
    const QRegularExpressionMatch m = re.match(to_qstring(slice));
    if (!m.hasMatch()) return std::nullopt;
    // position is an offset into the UTF-16 text Qt matched against, so it is comparable only
    // within the same slice.
    return StringMember{static_cast<std::size_t>(m.capturedStart(0)), m.captured(1).toStdString()};
}

std::vector<RecoveredObject> recover_translation_objects(std::string_view text, std::string_view target_lang) {
    std::vector<RecoveredObject> objects;
    if (text.empty()) return objects;
    const std::vector<std::string> keys = target_keys(target_lang);
    for (const std::string& slice : flat_object_slices(text)) {
        const std::optional<std::string> digits = block_id_digits(slice);
        if (!digits) continue;
        std::int64_t id = 0;
        const auto [end, ec] = std::from_chars(digits->data(), digits->data() + digits->size(), id);
        if (ec != std::errc{} || end != digits->data() + digits->size()) continue;  // beyond any real id

        std::optional<StringMember> value;
        // The first key in target_keys order that holds a string wins, wherever it sits in the
        // object.
        for (const std::string& key : keys)
            if ((value = string_member(slice, key))) break;
        if (!value) continue;

        std::optional<std::string> decoded = decode_json_string(value->content);
        // Decoding falls back from the content as is, to the repaired content, to the raw
        // undecoded text, so a member is never dropped over bad escapes.
        if (!decoded) decoded = decode_json_string(repair_json_escapes(value->content));
        const std::string translated = decoded ? *decoded : value->content;
        // Whitespace around the text is trimmed; a recovered empty string is still returned.
        objects.push_back({id, to_qstring(translated).trimmed().toStdString()});
    }
    return objects;
}

}  // namespace qvo
