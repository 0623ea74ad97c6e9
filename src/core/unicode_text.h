#pragma once
// Text as a sequence of Unicode code points, with one meaning for every class the text
// rules, the grouping, the grammar rules and the overlay's matching test: white space is the
// Unicode White_Space property, letters and digits are general categories, lower-casing is
// ICU's full case mapping (context-dependent final sigma included). A leading U+FEFF is a
// character like any other. Texts are UTF-8; ill-formed bytes read as U+FFFD. All functions
// are pure and thread-safe.

#include <string>
#include <string_view>

class QRegularExpression;
class QString;

namespace qvo {

std::u32string code_points(std::string_view text);
std::string to_utf8(std::u32string_view text);

bool is_white_space(char32_t c);
bool is_letter(char32_t c);          // any general category L
bool is_digit(char32_t c);           // decimal digit (Nd)
bool is_lower(char32_t c);           // Ll
bool is_upper(char32_t c);           // Lu
bool is_letter_or_number(char32_t c);  // L or N

// Full lower-casing, independent of the process locale.
std::string to_lower(std::string_view text);

// White space removed at both ends; the bytes in between are kept as they are.
std::string trimmed(std::string_view text);

// Trimmed, every inner run of white space one blank.
std::string fold_white_space(std::string_view text);

// Length in code points.
int char_count(std::string_view text);

// Number of white-space separated words.
int word_count(std::string_view text);

// At least one upper-case letter and no lower- or title-case letter.
bool is_all_capitals(std::string_view text);

// The text for Qt, first character kept (QString::fromUtf8 drops a leading U+FEFF).
QString to_qstring(std::string_view text);
QString to_qstring(std::u32string_view text);

// A regular expression with Unicode \d, \w and \b in which \s and \S also mean White_Space
// (PCRE's own \s takes U+180E, which is no white space). Compiled now, so that matching from
// several threads only reads it.
QRegularExpression unicode_regex(const QString& pattern);

}  // namespace qvo
