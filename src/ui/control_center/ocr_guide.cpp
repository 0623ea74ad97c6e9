/*
 * Builds a borderless scroll area with a title and GUIDE_PAIRS title/description pairs. The
 * constructor creates the labels empty; relabel fills them from numbered catalogue keys, and
 * wrap_at sets how wide they may grow. The style sheet selects the two object names set here, so
 * only this frame and its body take the dark background, while every vertical scroll bar inside
 * gets the purple handle.
 */
#include "ui/control_center/ocr_guide.h"

#include <QLabel>
#include <QVBoxLayout>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr const char* kBackground = "#1E1E2E";
constexpr const char* kTitleColor = "#00BFFF";
constexpr const char* kPairTitleColor = "#E0E0E0";
constexpr int kDescriptionInset = 10;

}  // namespace

OcrGuide::OcrGuide(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The body is named "ocr_guide_body" below; both names are what the style sheet's selectors
    // match.
    setObjectName("ocr_guide");
    // %1 occurs three times and each is replaced with kBackground.
    setStyleSheet(QStringLiteral("QScrollArea#ocr_guide, QWidget#ocr_guide_body { background: %1; }"
                                 "QScrollBar:vertical { background: %1; width: 12px; }"
                                 "QScrollBar::handle:vertical { background: #5D3FD3; border-radius: 6px; }"
                                 "QScrollBar::handle:vertical:hover { background: #4B0082; }")
                      .arg(kBackground));
    auto* body = new QWidget;
    body->setObjectName("ocr_guide_body");
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    title_ = wrapped_label(14, kTitleColor, true);
    layout->addWidget(title_);
    // Each pair is preceded by 6 pixels of extra space.
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        titles_[i] = wrapped_label(12, kPairTitleColor, true);
        descriptions_[i] = wrapped_label(11, colors::hint);
        layout->addSpacing(6);
        layout->addWidget(titles_[i]);
        layout->addWidget(descriptions_[i]);
    }
    // Keeps the pairs at the top when the guide is taller than its text.
    layout->addStretch(1);
    setWidget(body);
}

void OcrGuide::relabel(const std::string& lang) {
    title_->setText(text_of("lbl_guide_title", lang));
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        // Keys are numbered from 1: index 0 reads guide_title_1 and guide_desc_1.
        const std::string n = std::to_string(i + 1);
        titles_[i]->setText(text_of("guide_title_" + n, lang));
        descriptions_[i]->setText(text_of("guide_desc_" + n, lang));
    }
}

// With a width of 300, titles wrap at 300 and descriptions at 290.
void OcrGuide::wrap_at(int width) {
    for (QLabel* title : titles_) title->setMaximumWidth(width);
    for (QLabel* description : descriptions_) description->setMaximumWidth(width - kDescriptionInset);
}

}  // namespace qvo
