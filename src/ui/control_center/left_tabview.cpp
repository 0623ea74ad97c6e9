/*
 * Places a fixed-width navigation column of buttons beside a stacked widget of pages. add creates
 * a page and a button and stores them under a string key in entries_; clicking the button calls
 * set with that key, which restyles the old and new buttons and switches the stack. current_ holds
 * the active key and stays empty until the first add. Each add or rename fits all button labels
 * again to one common font size.
 */
#include "ui/control_center/left_tabview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/control_center/text_fit.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr int kButtonHeight = 36;
constexpr int kPagePadding = 10;
constexpr int kNavMargin = 6;
constexpr int kLabelPadding = 10;
// 12 pt is the preferred label size; labels shrink from it toward MIN_FIT_POINT_SIZE when names
// are long.
constexpr int kLabelPointSize = 12;
// The button's width less its left padding and a little air on the right.
constexpr int kTextRoom = LeftTabview::NAV_WIDTH - 2 * kNavMargin - kLabelPadding - 4;

}  // namespace

LeftTabview::LeftTabview(QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* nav = new QFrame(this);
    nav->setObjectName("tab_nav");
    nav->setFixedWidth(NAV_WIDTH);
    nav->setStyleSheet(QStringLiteral("QFrame#tab_nav { background: %1; border-radius: 8px; }").arg(colors::panel));
    nav_layout_ = new QVBoxLayout(nav);
    nav_layout_->setContentsMargins(kNavMargin, 8, kNavMargin, 8);
    nav_layout_->setSpacing(4);
    // The stretch always stays last: add inserts each button just before it, so buttons gather at
    // the top in the order they were added.
    nav_layout_->addStretch(1);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("tab_content");
    pages_->setStyleSheet(
        QStringLiteral("QStackedWidget#tab_content { background: %1; border-radius: 8px; }").arg(colors::content));

    layout->addWidget(nav);
    layout->addWidget(pages_, 1);
}

QWidget* LeftTabview::add(const std::string& key, const QString& name) {
    auto* page = new QWidget;
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    pages_->addWidget(page);

    auto* button = new QPushButton;
    button->setFixedHeight(kButtonHeight);
    style_button(button, false);
    nav_layout_->insertWidget(nav_layout_->count() - 1, button);
    // The key is captured by value, so the button still selects its page after the caller's string
    // is gone.
    connect(button, &QPushButton::clicked, this, [this, key] { set(key); });

    // A repeated key replaces the stored entry; the earlier page and button stay in the stack and
    // the column.
    entries_[key] = {page, button, name};
    // Only the first page added becomes active here; later pages wait for set.
    if (current_.empty()) {
        current_ = key;
        style_button(button, true);
        pages_->setCurrentWidget(page);
    }
    // A new name may need a smaller size, and every label shares one size, so all of them are
    // fitted again.
    fit_labels();
    return page;
}

void LeftTabview::set(const std::string& key) {
    const auto it = entries_.find(key);
    // An unknown key, or the key already active, changes nothing.
    if (it == entries_.end() || key == current_) return;
    // button() gives null for a key without an entry, so the old button is restyled only when it
    // exists.
    if (auto* old = button(current_)) style_button(old, false);
    current_ = key;
    style_button(it->second.button, true);
    pages_->setCurrentWidget(it->second.page);
}

QWidget* LeftTabview::tab(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.page;
}

QPushButton* LeftTabview::button(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.button;
}

void LeftTabview::update_tab_text(const std::string& key, const QString& text) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    it->second.name = text;
    fit_labels();
}

// Long labels (Japanese, English) would be cut off at the column's edge. They shrink
// together, to the size the longest needs, since a column of mixed sizes looks broken; a
// label too long even at the smallest size wraps on its own.
void LeftTabview::fit_labels() {
    QStringList names;
    // std::map visits entries in key order rather than the order they were added; the order does
    // not matter for a common size.
    for (const auto& [key, entry] : entries_) names << entry.name;
    // Both callers get here only after an entry exists, so begin() refers to a real button.
    QFont font = entries_.begin()->second.button->font();
    font.setBold(true);
    // kTextRoom is 170 - 2*6 - 10 - 4 = 144 pixels. A result above zero is one size at which every
    // name fits.
    const int size = common_fitting_size(names, font, kLabelPointSize, MIN_FIT_POINT_SIZE, kTextRoom);
    for (auto& [key, entry] : entries_) {
        entry.button->setFixedHeight(kButtonHeight);
        // Without a common size the buttons keep 12 pt, and adjust_widget_text_size fits each
        // label on its own with 12 pixels more room.
        set_font(entry.button, size > 0 ? size : kLabelPointSize, true);
        if (size > 0) entry.button->setText(entry.name);
        else adjust_widget_text_size(entry.button, entry.name, kTextRoom + 12);
    }
}

void LeftTabview::style_button(QPushButton* button, bool active) {
    // The active button uses fixed purple shades; inactive buttons are transparent, with the
    // theme's hover colour.
    const QString base = active ? "#5D3FD3" : "transparent";
    const QString hover = active ? "#4B0082" : colors::nav_hover;
    // .arg(base, hover) fills %1 and %2; the following .arg(kLabelPadding) fills %3, the lowest
    // placeholder left.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; text-align: left; "
                                         "border: none; border-radius: 6px; padding-left: %3px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(base, hover)
                              .arg(kLabelPadding));
}

}  // namespace qvo
