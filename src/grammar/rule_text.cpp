#include "grammar/rule_text.h"

#include <algorithm>

namespace qvo {

namespace {

char32_t first_char(const QString& text) { return text.isEmpty() ? 0 : text.toUcs4().front(); }
char32_t last_char(const QString& text) { return text.isEmpty() ? 0 : text.toUcs4().back(); }

}  // namespace

QString trimmed_text(const std::string& text) { return QString::fromStdString(text).trimmed(); }

int words_in(const QString& text) {
    const QString folded = text.simplified();
    return folded.isEmpty() ? 0 : static_cast<int>(folded.count(u' ')) + 1;
}

int chars_in(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

bool is_all_capitals(const QString& text) {
    bool any_letter = false, any_cased = false;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLower(c) || QChar::isTitleCase(c)) return false;
        any_letter = any_letter || QChar::isLetter(c);
        any_cased = any_cased || QChar::isUpper(c);
    }
    return any_letter && any_cased;
}

bool starts_with_lower_or_digit(const QString& text) {
    const char32_t c = first_char(text);
    return c != 0 && (QChar::isLower(c) || QChar::isDigit(c));
}

bool ends_with_lower(const QString& text) {
    const char32_t c = last_char(text);
    return c != 0 && QChar::isLower(c);
}

QRegularExpression unicode_pattern(const QString& pattern) {
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

}  // namespace qvo
