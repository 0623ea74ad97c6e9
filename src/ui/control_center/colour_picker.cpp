/*
 * Builds and runs a modal colour dialog with a swatch, a hex field, three 0–255 channel sliders
 * with value labels, eight preset buttons, and OK and Cancel. Every change, whether from a slider,
 * a preset or a hex field that parses, goes through show_colour, which repaints the swatch and
 * moves all sliders and labels to match. On OK the field is parsed again. A bad value raises an
 * error box and leaves the dialog open; a good one closes the dialog and then hands the formatted
 * colour to the callback. DialogColourPick opens one such dialog per request and blocks until it
 * is closed.
 */
#include "ui/control_center/colour_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr int kSize = 380;
constexpr std::array<const char*, 8> kPresets{"#FFFFFF", "#000000", "#5D3FD3", "#00BFFF",
                                              "#00FF00", "#FF0000", "#FFFF00", "#FF8C00"};
constexpr std::array<const char*, 3> kChannelNames{"R", "G", "B"};
constexpr std::array<const char*, 3> kChannelColours{"#FF4B4B", "#2EA043", "#388BFD"};

// Maps a channel index to its member: 0 is red, 1 is green, and any other index is blue.
int& channel(Rgb& colour, int index) { return index == 0 ? colour.r : index == 1 ? colour.g : colour.b; }

}  // namespace

CustomColorPicker::CustomColorPicker(const std::string& initial, const QString& title, const std::string& ui_lang,
                                     CatalogueDialogs& dialogs, Select on_select, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), on_select_(std::move(on_select)) {
    setWindowTitle(title);
    setModal(true);
    setFixedSize(kSize, kSize);
    setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    set_font(heading, 14, true);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    swatch_ = new QLabel;
    swatch_->setFixedSize(120, 50);
    layout->addWidget(swatch_, 0, Qt::AlignHCenter);

    field_ = new QLineEdit;
    field_->setFixedWidth(120);
    field_->setAlignment(Qt::AlignCenter);
    // textEdited fires only for typing, not for show_colour's setText, so filling the field never
    // re-enters on_field_edited.
    connect(field_, &QLineEdit::textEdited, this, [this] { on_field_edited(); });
    layout->addWidget(field_, 0, Qt::AlignHCenter);

    for (int i = 0; i < 3; ++i) layout->addWidget(build_channel_row(i));
    layout->addWidget(build_presets());

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(button_text_of("btn_ok", ui_lang));
    ok_->setFixedWidth(100);
    set_button_colors(ok_, "#5D3FD3", "#4B0082");
    cancel_ = new QPushButton(button_text_of("btn_cancel", ui_lang));
    cancel_->setFixedWidth(100);
    set_button_colors(cancel_, "#4E4E4E", "#6E6E6E");
    connect(ok_, &QPushButton::clicked, this, [this] { on_ok(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // An initial value that does not parse, such as "#12345", opens the picker on white.
    show_colour(parse_hex_colour(initial).value_or(Rgb{255, 255, 255}));
    // Centres the dialog over the parent's top-level window, not over the asking widget itself.
    if (parent) move(parent->window()->geometry().center() - rect().center());
}

QWidget* CustomColorPicker::build_channel_row(int index) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(kChannelNames[index]);
    set_font(name, 11, true);
    set_text_color(name, kChannelColours[index]);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 255);
    auto* value = new QLabel;
    value->setFixedWidth(30);
    // Any slider's move rebuilds the whole colour from all three sliders' current values.
    connect(slider, &QSlider::valueChanged, this, [this] {
        show_colour({sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value()});
    });
    layout->addWidget(name);
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    sliders_[index] = slider;
    values_[index] = value;
    return row;
}

QWidget* CustomColorPicker::build_presets() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        auto* button = new QPushButton;
        button->setFixedSize(24, 24);
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border-radius: 4px; }")
                                  .arg(QLatin1String(kPresets[i])));
        // Each preset is "#" followed by six hex digits, so this parse yields a value.
        const Rgb colour = *parse_hex_colour(kPresets[i]);
        connect(button, &QPushButton::clicked, this, [this, colour] { show_colour(colour); });
        layout->addWidget(button);
        presets_[i] = button;
    }
    layout->addStretch(1);
    return row;
}

void CustomColorPicker::show_colour(Rgb colour, bool keep_field) {
    const QString hex = QString::fromStdString(hex_colour(colour));
    swatch_->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 8px;").arg(hex));
    if (!keep_field) field_->setText(hex);
    for (int i = 0; i < 3; ++i) {
        // Blocking stops setValue from emitting valueChanged, which would run show_colour again
        // from the slider lambda without keep_field and overwrite the text the user is typing.
        const QSignalBlocker quiet(sliders_[i]);
        sliders_[i]->setValue(channel(colour, i));
        values_[i]->setText(QString::number(channel(colour, i)));
    }
}

void CustomColorPicker::on_field_edited() {
    // A partial entry such as "#12" fails to parse and changes nothing. Once the text is a full
    // colour, the swatch and sliders follow it and the field keeps what was typed.
    if (const auto colour = parse_hex_colour(field_->text().toStdString())) show_colour(*colour, true);
}

void CustomColorPicker::on_ok() {
    const auto colour = parse_hex_colour(field_->text().toStdString());
    if (!colour) {
        dialogs_.show_error("msg_style_hex_error", {{"name", "Color"}});
        return;
    }
    // The colour is formatted before accept, so the callback gets the formatted form of what
    // parsed rather than the raw field text with its spaces. It runs only after the dialog is
    // accepted.
    const std::string chosen = hex_colour(*colour);
    accept();
    if (on_select_) on_select_(chosen);
}

void DialogColourPick::pick_colour(QWidget* parent, const std::string& initial, const std::string& title,
                                   std::function<void(const std::string& colour)> chosen) {
    // The dialog lives on this stack frame and exec blocks. `chosen` is called from on_ok, if at
    // all, before exec returns, and the interface language is read anew each time the picker
    // opens.
    CustomColorPicker picker(initial, QString::fromStdString(title), ui_lang_(), dialogs_, std::move(chosen), parent);
    picker.exec();
}

}  // namespace qvo
