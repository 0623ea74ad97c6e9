#pragma once
// The parameter guide beside the OCR settings: a scrolling frame with a title and one
// title/description pair per parameter, in the order of the settings.

#include <array>
#include <string>

#include <QScrollArea>

class QLabel;

namespace qvo {

inline constexpr int GUIDE_PAIRS = 18;

class OcrGuide : public QScrollArea {
public:
    explicit OcrGuide(QWidget* parent = nullptr);

    void relabel(const std::string& ui_lang);
    // Titles wrap at `width` pixels, descriptions 10 pixels narrower.
    void wrap_at(int width);

    QLabel* title() const { return title_; }
    QLabel* pair_title(int index) const { return titles_.at(static_cast<std::size_t>(index)); }
    QLabel* pair_description(int index) const { return descriptions_.at(static_cast<std::size_t>(index)); }

private:
    QLabel* title_;
    std::array<QLabel*, GUIDE_PAIRS> titles_{};
    std::array<QLabel*, GUIDE_PAIRS> descriptions_{};
};

}  // namespace qvo
