#pragma once
// The modal colour picker: swatch, hex field, red/green/blue sliders and eight presets. OK
// hands "#RRGGBB" to the callback; a field that is not such a colour shows an error and the
// dialog stays open. Cancel hands nothing back.

#include <array>
#include <functional>
#include <string>

#include <QDialog>

#include "ui/control_center/colour_pick.h"
#include "ui/control_center/colour_text.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace qvo {

class CatalogueDialogs;

class CustomColorPicker : public QDialog {
public:
    using Select = std::function<void(const std::string& colour)>;

    CustomColorPicker(const std::string& initial, const QString& title, const std::string& ui_lang,
                      CatalogueDialogs& dialogs, Select on_select, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* swatch() const { return swatch_; }
    QSlider* channel_slider(int index) const { return sliders_[index]; }
    QLabel* channel_value(int index) const { return values_[index]; }
    QPushButton* preset(int index) const { return presets_[index]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }

    void on_field_edited();
    void on_ok();

private:
    QWidget* build_channel_row(int index);
    QWidget* build_presets();
    // Swatch, field, sliders and value labels all show `colour`; `keep_field` leaves the
    // text the user is typing alone.
    void show_colour(Rgb colour, bool keep_field = false);

    CatalogueDialogs& dialogs_;
    Select on_select_;
    QLabel* swatch_ = nullptr;
    QLineEdit* field_ = nullptr;
    std::array<QSlider*, 3> sliders_{};
    std::array<QLabel*, 3> values_{};
    std::array<QPushButton*, 8> presets_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The picker dialog behind the interface the tabs ask: modal over the asking widget, in the
// interface language of the moment it opens.
class DialogColourPick final : public ColourPick {
public:
    DialogColourPick(CatalogueDialogs& dialogs, std::function<std::string()> ui_lang)
        : dialogs_(dialogs), ui_lang_(std::move(ui_lang)) {}
    void pick_colour(QWidget* parent, const std::string& initial, const std::string& title,
                     std::function<void(const std::string& colour)> chosen) override;

private:
    CatalogueDialogs& dialogs_;
    std::function<std::string()> ui_lang_;
};

}  // namespace qvo
