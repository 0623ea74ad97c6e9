/*
 * Implements the code-point helpers on top of ICU's UTF-8 macros and character-property functions,
 * and bridges them to Qt strings and regular expressions. Every scan decodes with U8_NEXT or
 * U8_PREV, so ill-formed bytes become U+FFFD, or stop trimming, instead of breaking the walk.
 * Conversion back to UTF-8 maps out-of-range values and surrogates to U+FFFD as well. The Qt
 * conversions re-insert a leading byte order mark so that a leading U+FEFF stays a character.
 */
#include "core/unicode_text.h"

#include <QRegularExpression>
#include <QString>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qvo {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr char16_t BYTE_ORDER_MARK_CHAR = 0xFEFF;

// Calls `visit` with each code point of the UTF-8 text.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT always moves i past at least one byte and sets c negative when the bytes are
        // ill-formed, so the loop always ends.
        U8_NEXT(bytes, i, length, c);
        visit(c < 0 ? REPLACEMENT_CHARACTER : static_cast<char32_t>(c));
    }
}

// Qt's decoders take a leading U+FEFF for a byte order mark and drop it; put it back.
QString keep_leading_mark(QString decoded, bool had_mark) {
    // Prepended only when the decoder actually dropped it, so a decoder that keeps the mark does
    // not get a second one.
    if (had_mark && !decoded.startsWith(QChar(BYTE_ORDER_MARK_CHAR))) decoded.prepend(QChar(BYTE_ORDER_MARK_CHAR));
    return decoded;
}

}  // namespace

std::u32string code_points(std::string_view text) {
    std::u32string out;
    // The byte count is an upper bound on the code-point count, so this reservation is never too
    // small.
    out.reserve(text.size());
    for_each_code_point(text, [&](char32_t c) { out.push_back(c); });
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        // Values above U+10FFFF and lone surrogates have no UTF-8 form, and U8_APPEND_UNSAFE does
        // no checking, so they become U+FFFD before encoding.
        const bool scalar = c <= 0x10FFFF && !U_IS_SURROGATE(c);
        uint8_t buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(scalar ? c : REPLACEMENT_CHARACTER));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }
bool is_lower(char32_t c) { return u_islower(static_cast<UChar32>(c)); }
bool is_upper(char32_t c) { return u_isupper(static_cast<UChar32>(c)); }
bool is_letter_or_number(char32_t c) {
    // A general-category mask test: true for every L* and N* category, which also takes letter
    // numbers and other numbers, not only decimal digits.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: the result must not depend on where the program runs (no Turkish i).
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              nullptr, status);
    // On an ICU error the input comes back unchanged rather than partly converted.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // The front scan stops at the first ill-formed sequence as well as at non-white space, so
        // bad bytes are kept and never trimmed.
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        // U8_PREV never steps before `begin`, so the back scan cannot reach bytes the front scan
        // kept; for "  a" followed by U+3000, begin is 2 and end ends at 3.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string fold_white_space(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    bool pending_blank = false;
    for_each_code_point(text, [&](char32_t c) {
        if (is_white_space(c)) {
            // A blank is owed only between two kept characters: white space before the first one
            // leaves the flag false, and a trailing run sets it but is never flushed, so " a  b "
            // becomes "a b".
            pending_blank = !folded.empty();
            return;
        }
        if (pending_blank) folded.push_back(U' ');
        pending_blank = false;
        folded.push_back(c);
    });
    return to_utf8(folded);
}

int char_count(std::string_view text) {
    int count = 0;
    for_each_code_point(text, [&](char32_t) { ++count; });
    return count;
}

int word_count(std::string_view text) {
    int count = 0;
    bool in_word = false;
    for_each_code_point(text, [&](char32_t c) {
        const bool blank = is_white_space(c);
        // A word starts at every non-blank that follows a blank or the start, so "a  bc d" counts
        // 3; ill-formed bytes read as U+FFFD and count as word characters.
        if (!blank && !in_word) ++count;
        in_word = !blank;
    });
    return count;
}

bool is_all_capitals(std::string_view text) {
    bool any_upper = false;
    bool any_lower = false;
    for_each_code_point(text, [&](char32_t c) {
        // Title-case letters count as lower, so text holding one is not all capitals; text with no
        // upper-case letter at all, such as "123", is not either.
        any_lower = any_lower || is_lower(c) || u_istitle(static_cast<UChar32>(c));
        any_upper = any_upper || is_upper(c);
    });
    return any_upper && !any_lower;
}

QString to_qstring(std::string_view text) {
    return keep_leading_mark(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             text.starts_with(BYTE_ORDER_MARK));
}

QString to_qstring(std::u32string_view text) {
    return keep_leading_mark(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())),
                             text.starts_with(BYTE_ORDER_MARK_CHAR));
}

QRegularExpression unicode_regex(const QString& pattern) {
    QString rewritten;
    rewritten.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // At each backslash the escape is consumed as a pair, so the pattern text \\s (an escaped
        // backslash, then s) is copied unchanged and its s stays literal; a lone trailing
        // backslash is copied as it is.
        if (c != u'\\' || i + 1 == pattern.size()) {
            rewritten += c;
            continue;
        }
        const QChar next = pattern[++i];
        if (next == u's') {
            rewritten += QStringLiteral("\\p{White_Space}");
        } else if (next == u'S') {
            rewritten += QStringLiteral("\\P{White_Space}");
        } else {
            rewritten += c;
            rewritten += next;
        }
    }
    // The Unicode option makes \d, \w and \b follow Unicode; optimize compiles the pattern now
    // rather than on the first match.
    QRegularExpression re(rewritten, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

}  // namespace qvo
