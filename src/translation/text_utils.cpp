/*
 * Implements the text rules shared by the cache and the overlay: normalising a text into a match
 * key, hashing it, cutting key labels, the overlay's status texts per interface language, and the
 * rules that decide which recognised texts skip the model. Case folding and code-point handling
 * come from the core Unicode helpers. The pattern rules use Qt regular expressions, built once in
 * a function-local static and matched against the whole lower-cased text. skip_rule tries its
 * rules in a fixed order and returns the name of the first one that fits.
 */
#include "translation/text_utils.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include "core/ascii.h"
#include "core/config.h"
#include "core/unicode_text.h"

namespace qvo {

namespace {

// Whole-text patterns with Unicode digits and white space, compiled once.
QRegularExpression anchored(const QString& pattern) {
    // \A and \z anchor at the very start and end of the text; the non-capturing group keeps every
    // alternative of the pattern inside both anchors, where "a|b" alone would anchor each branch
    // on one side only.
    return unicode_regex(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z"));
}

bool full_match(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

struct StatusTexts {
    std::string_view lang, loading, retranslating, failed;
};

// The first row also answers for any interface language that is not listed.
constexpr std::array<StatusTexts, 6> OVERLAY_LOCALES{{
    {"ko", "번역 중...", "재번역 중...", "번역 실패"},
    {"en", "Translating...", "Retranslating...", "Failed"},
    {"ja", "翻訳中...", "再翻訳中...", "翻訳失敗"},
    {"zh", "翻译中...", "重新翻译中...", "翻译失败"},
    {"zh-tw", "翻譯中...", "重新翻譯中...", "翻譯失敗"},
    {"th", "กำลังแปล...", "กำลังแปลใหม่...", "การแปลล้มเหลว"},
}};

// Codes are compared lower-cased and exactly: "EN" finds the en row, while "en-US" finds none and
// falls back to the first row.
const StatusTexts& status_row(std::string_view ui_lang) {
    const std::string code = ascii_lower(ui_lang);
    for (const auto& row : OVERLAY_LOCALES) {
        if (row.lang == code) return row;
    }
    return OVERLAY_LOCALES[0];
}

// Built once from every language's three status texts plus one extra entry, so a status text in
// any language is recognised whatever the current interface language.
const std::unordered_set<std::string_view>& all_status_texts() {
    static const auto texts = [] {
        std::unordered_set<std::string_view> set{"번역 중."};
        for (const auto& row : OVERLAY_LOCALES) set.insert({row.loading, row.retranslating, row.failed});
        return set;
    }();
    return texts;
}

bool is_matching_punctuation(char32_t c) {
    // These characters are stripped from both ends of a match key, white space included, so "
    // (hello!) " becomes "hello".
    static constexpr std::u32string_view set = U".,;:!?'\"\u201C\u201D`-_#@$%&*()=+[]{}|\\/\u2013\u2014\u2015";
    return set.find(c) != std::u32string_view::npos || is_white_space(c);
}

bool has_letter(const std::u32string& text) { return std::any_of(text.begin(), text.end(), is_letter); }

// Text with leading "[({" and trailing ")]}" runs (and white space among them) removed.
std::u32string strip_brackets(const std::u32string& tl) {
    // "[ (e) ]" becomes "e", while "[a]b" becomes "a]b", because only runs at the two ends are
    // removed.
    std::size_t begin = 0, end = tl.size();
    auto opening = [](char32_t c) { return c == U'[' || c == U'(' || c == U'{' || is_white_space(c); };
    auto closing = [](char32_t c) { return c == U']' || c == U')' || c == U'}' || is_white_space(c); };
    while (begin < end && opening(tl[begin])) ++begin;
    while (end > begin && closing(tl[end - 1])) --end;
    return tl.substr(begin, end - begin);
}

// The patterns are matched against lower-cased text, so their lower-case classes also cover
// capitals; only bracket_label sees the original case.
struct SkipPatterns {
    // Fits a digit run followed by an optional blank and a unit of up to three letters or one of
    // the listed signs: "60 fps", "100%", "12kg".
    QRegularExpression number_with_unit = anchored(QStringLiteral(R"(\d+\s*(?:[a-z]{1,3}|°|°c|°f|℃|℉|%|px|fps))"));
    QRegularExpression letter_number = anchored(QStringLiteral(R"([a-z]\s*\d+)"));
    // Fits signed or decimal numbers, each with an optional x, y or z label and ":" or "=", joined
    // by commas, slashes, colons, bars or blanks: "x: 12, y: -3.5" fits.
    QRegularExpression coordinates = [] {
        const QString number = QStringLiteral(R"((?:[xyz]\s*[:=]?\s*)?[-+]?\d+(?:\.\d+)?)");
        const QString separator = QStringLiteral(R"(\s*[,/:|\s]\s*)");
        return anchored(number + QStringLiteral("(?:") + separator + number + QStringLiteral(")*"));
    }();
    // Fits dotted numbers of two to six parts ("1.2.3", "v2.0 build 15") or a version word
    // followed by one alphanumeric token ("ver. 3b").
    QRegularExpression version = anchored(
        QStringLiteral(R"(v?\d+(?:\.\d+){1,5}(?:\s*build\s*\d+)?)"
                       R"(|(?:version|ver|build|v|release)\s*[:.]?\s*[a-z0-9]+(?:\.[a-z0-9]+)*)"));
    QRegularExpression press_key = anchored(QStringLiteral(R"(\s*press\s+[a-z0-9_+\-]+\s*)"));
    // Fits a lone modifier ("left ctrl"), a lone special key ("f5", "page down"), or modifiers
    // joined by plus with an optional last key ("ctrl + shift + s").
    QRegularExpression hotkey_label = [] {
        const QString modifier = QStringLiteral(R"((?:(?:left|right|l\.|r\.|l|r)\s*)?(?:ctrl|control|shift|alt|win|cmd|meta))");
        const QString special = QStringLiteral(
            R"((?:f(?:1[0-2]|[1-9])|(?:numpad|num)\s*\d+|page\s*(?:up|down)|space|esc|escape|tab|enter|return)"
            R"(|backspace|delete|del|insert|ins|home|end|pgup|pgdn|up|down|left|right|click|lclick|rclick))");
        const QString single = QStringLiteral("(?:") + special + QStringLiteral("|[a-z0-9])");
        return anchored(modifier + QStringLiteral("|") + special + QStringLiteral("|(?:") + modifier +
                        QStringLiteral(R"(\s*\+\s*)+)") + single + QStringLiteral("?"));
    }();
    // Matched on the original case: "[E]" and "(Left Click)" fit, and the inside may hold only
    // ASCII letters, digits, blanks, underscores, plus and minus.
    QRegularExpression bracket_label = anchored(QStringLiteral(R"([\[(]\s*[A-Za-z0-9 _+\-]+\s*[\])])"));
    // Anchored only at the end, so it finds ": e" or " : f1" closing the text, and its match start
    // is where clean_hotkeys cuts.
    QRegularExpression trailing_key_label = unicode_regex(QStringLiteral(R"(\s*:\s*[a-zA-Z0-9]+\z)"));
};

// Built once under the function-local static rule; afterwards the patterns are only read.
const SkipPatterns& patterns() {
    static const SkipPatterns p;
    return p;
}

// Whole-text equality, not containment.
bool in_word_list(const QString& tl, std::initializer_list<const char16_t*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char16_t* w) { return tl == QStringView(w); });
}

}  // namespace

std::string normalize_for_matching(std::string_view text) {
    if (text.empty()) return {};
    // White-space runs fold to one blank; the punctuation set (which includes white space)
    // is then stripped from both ends.
    const std::u32string folded = code_points(fold_white_space(to_lower(text)));
    // "  Hello,   World!! " gives "hello, world": only the ends are stripped, so the inner comma
    // stays.
    std::size_t begin = 0, end = folded.size();
    while (begin < end && is_matching_punctuation(folded[begin])) ++begin;
    while (end > begin && is_matching_punctuation(folded[end - 1])) --end;
    return to_utf8(std::u32string_view(folded).substr(begin, end - begin));
}

// Hashes exactly the bytes it is given, so two texts share a hash only when the caller normalised
// both of them first.
std::string get_text_hash(std::string_view normalized_text) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(normalized_text.data(), static_cast<qsizetype>(normalized_text.size())), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

// "Press to interact: E" lower-cases to "press to interact: e", mentions "press", and is cut to
// "press to interact". Guide words are looked for as substrings, so "monkey: e" counts as
// mentioning "key".
std::string clean_hotkeys(std::string_view text) {
    if (text.empty()) return {};
    QString s = to_qstring(trimmed(to_lower(text)));
    static constexpr std::array<const char16_t*, 9> guide_words{u"access", u"hotkey", u"key",    u"press",  u"click",
                                                                u"select", u"shortcut", u"button", u"trigger"};
    const bool mentions_keys =
        std::any_of(guide_words.begin(), guide_words.end(), [&](const char16_t* w) { return s.contains(QStringView(w)); });
    if (mentions_keys) {
        auto m = patterns().trailing_key_label.match(s);
        if (m.hasMatch()) s.truncate(m.capturedStart());
    }
    // Trimming again removes the blanks left in front of the cut colon.
    return trimmed(s.toStdString());
}

std::string get_loading_text(std::string_view ui_lang) { return std::string(status_row(ui_lang).loading); }
std::string get_retranslating_text(std::string_view ui_lang) { return std::string(status_row(ui_lang).retranslating); }
std::string get_failed_text(std::string_view ui_lang) { return std::string(status_row(ui_lang).failed); }

// The trimmed text must equal a stored status text exactly, so "Translating..." matches and
// "translating..." does not.
bool is_overlay_status_text(std::string_view text) {
    if (text.empty()) return false;
    return all_status_texts().count(trimmed(text)) > 0;
}

bool is_skip_translation(std::string_view text) {
    if (text.empty()) return false;
    return trimmed(text) == SKIP_SENTINEL;
}

bool is_valid_translation(std::string_view candidate, std::string_view /*source_text*/) {
    if (candidate.empty()) return false;
    return !is_overlay_status_text(candidate);
}

std::optional<std::string_view> skip_rule(std::string_view text, const Config* config) {
    const std::string trimmed_text = trimmed(text);
    const std::u32string chars = code_points(trimmed_text);
    if (chars.empty()) return "empty";
    // Text with no letter of any script (numbers, symbols) is never worth a model call.
    // Letters of every script count: the source language may be Japanese, Thai, Russian...
    if (!has_letter(chars)) return "no_letter";
    const std::u32string lowered = code_points(to_lower(trimmed_text));
    const std::u32string cut = strip_brackets(lowered);
    const QString tl = to_qstring(lowered);
    const QString tc = to_qstring(cut);
    const auto& p = patterns();
    if (full_match(p.number_with_unit, tl)) return "number_with_unit";
    if (full_match(p.letter_number, tl)) return "letter_number";
    // Texts without letters were already skipped, so this fits coordinates labelled with x, y or
    // z, as in "(x: 12, y: 40)" once its brackets are cut; anything over 25 code points goes to
    // the model.
    if (!cut.empty() && cut.size() <= 25 && full_match(p.coordinates, tc)) return "coordinates";
    if (full_match(p.version, tl)) return "version";
    if (in_word_list(tl, {u"dx12", u"dx11", u"cpu", u"beta", u"demo", u"steam overlay", u"early access",
                          u"autosaving", u"fps", u"alpha", u"saving...", u"gpu", u"ping", u"latency", u"vulkan"})) {
        return "status_word";
    }
    if (full_match(p.press_key, tl)) return "press_key";
    if (full_match(p.hotkey_label, tl)) return "hotkey_label";
    // A null config skips single letters; a config can turn the rule off through its value, which
    // defaults to true.
    const bool skip_single_letters = !config || config->get_bool("skip_single_letter_hotkeys", true);
    // Fits when cut holds one code point that is a letter of any script, such as "[e]" or "é".
    if (skip_single_letters && cut.size() == 1 && is_letter(cut.front())) return "single_letter";
    // Matched on the trimmed original text, not the lower-cased one, because the pattern spells
    // out both cases itself.
    if (full_match(p.bracket_label, to_qstring(chars))) return "bracket_label";
    if (in_word_list(tl, {u"in", u"off", u"xp", u"id", u"ok", u"no", u"hp", u"x", u"on", u"mp", u"vs", u"y", u"tm", u"z"}))
        return "short_word";
    return std::nullopt;
}

bool should_skip_translation(std::string_view text, const Config* config) {
    return skip_rule(text, config).has_value();
}

}  // namespace qvo
