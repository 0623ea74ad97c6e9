#include <algorithm>
#include <numeric>
#include <vector>

#include <QString>

#include "frame_fixtures.h"

namespace qvo::fixtures {
namespace {

// Compatibility forms folded (full-width Latin, half-width kana) and white space dropped, as
// OCR spacing is not what the rate is meant to judge.
std::u32string comparable_code_points(const std::string& text) {
    QString folded = QString::fromStdString(text).normalized(QString::NormalizationForm_KC);
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded.toStdU32String();
}

size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> previous(b.size() + 1);
    std::iota(previous.begin(), previous.end(), size_t{0});
    std::vector<size_t> current(previous.size());
    for (size_t i = 0; i < a.size(); ++i) {
        current[0] = i + 1;
        for (size_t j = 0; j < b.size(); ++j)
            current[j + 1] = std::min({previous[j + 1] + 1, current[j] + 1, previous[j] + (a[i] == b[j] ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous.back();
}

}  // namespace

double character_error_rate(const std::string& reference, const std::string& hypothesis) {
    const std::u32string expected = comparable_code_points(reference);
    return static_cast<double>(edit_distance(expected, comparable_code_points(hypothesis))) /
           static_cast<double>(std::max<size_t>(expected.size(), 1));
}

}  // namespace qvo::fixtures
