#pragma once
// Text tests the grammar rules share. Texts are UTF-8; "white space", "letter" and "digit"
// are meant in the Unicode sense throughout.

#include <string>

#include <QRegularExpression>
#include <QString>

namespace qvo {

// The item text with surrounding white space removed.
QString trimmed_text(const std::string& text);

// Number of white-space separated words.
int words_in(const QString& text);

// Length in characters (code points, not UTF-16 units).
int chars_in(const QString& text);

// At least one letter, at least one cased letter, and no lower-case letter.
bool is_all_capitals(const QString& text);

bool starts_with_lower_or_digit(const QString& text);
bool ends_with_lower(const QString& text);

// A pattern with Unicode \d, \s, \w and \b, compiled now so that matching from several
// threads only reads it. Meant for function-local statics.
QRegularExpression unicode_pattern(const QString& pattern);

}  // namespace qvo
