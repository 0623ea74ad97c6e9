#pragma once
// The control center's "Hotkey Settings" tab: the program's six keys, each entered by
// pressing it. Focusing a field starts the key recorder, which shows the pressed combination
// in the keyboard hook's notation; Apply checks the six values, stores them and has the
// global hotkeys registered again.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QWidget>

#include "core/config.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvo {

class CatalogueDialogs;

struct HotkeyRow {
    std::string_view config_key;
    std::string_view fallback;
    std::string_view label_key;
    std::string_view description_key;
};

inline constexpr std::array<HotkeyRow, 6> HOTKEY_ROWS{{
    {"hotkey_translate", "scroll lock", "lbl_hk_trig", "desc_hk_trig"},
    {"hotkey_interactive", "shift", "lbl_hk_mod", "desc_hk_mod"},
    {"hotkey_toggle_run", "ctrl+alt+s", "lbl_hk_toggle_run", "desc_hk_toggle_run"},
    {"hotkey_toggle_auto", "ctrl+alt+a", "lbl_hk_toggle_auto", "desc_hk_toggle_auto"},
    {"hotkey_toggle_vis", "ctrl+alt+o", "lbl_hk_toggle_vis", "desc_hk_toggle_vis"},
    {"hotkey_close_controller", "ctrl+alt+q", "lbl_hk_close", "desc_hk_close"},
}};

struct HotkeysTabLinks {
    // Writes the configuration file at once; false when it failed (the window said why).
    std::function<bool()> save;
    // The new hotkeys are stored and saved: register the global ones again.
    std::function<void()> applied;
    // A field starts (true) or stops (false) recording: the global hotkeys pause meanwhile.
    std::function<void(bool recording)> recording;
    // Whether "ctrl", "alt" or "shift" is down now; the event's own modifiers count as well.
    std::function<bool(const std::string&)> is_key_pressed;
};

class HotkeysTab : public QWidget {
public:
    HotkeysTab(Config& config, CatalogueDialogs& dialogs, HotkeysTabLinks links, QWidget* parent = nullptr);
    // A recording still running ends: the hotkeys come back.
    ~HotkeysTab() override;

    // The fields from the configuration; ends a recording in progress.
    void show_config();
    void apply_hotkeys_change();
    void _update_hotkeys_ui(const std::string& ui_lang);

    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QLabel* label(std::size_t row) const { return rows_[row].label; }
    QLabel* description(std::size_t row) const { return rows_[row].description; }
    QLineEdit* field(std::size_t row) const { return rows_[row].field; }
    QPushButton* apply_button() const { return apply_button_; }
    // The row whose field records now.
    std::optional<std::size_t> recording_row() const { return recording_row_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window going away (hidden, closed) ends a recording like leaving the field does.
    void hideEvent(QHideEvent* event) override;

private:
    struct RowWidgets {
        QLabel* label = nullptr;
        QLabel* description = nullptr;
        QLineEdit* field = nullptr;
    };

    std::optional<std::size_t> row_of(QObject* field) const;
    void start_recording(std::size_t row);
    void record_press(const QKeyEvent& event);
    void record_release(const QKeyEvent& event);
    // The field lost the focus while recording: it keeps a recorded combination, or gets
    // back what it held before rather than the waiting text.
    void abandon_recording();
    // Every way a recording ends comes here: no field records, the hotkeys are back.
    void stop_recording();
    std::string ui_lang() const;

    Config& config_;
    CatalogueDialogs& dialogs_;
    HotkeysTabLinks links_;

    QLabel* title_;
    QLabel* subtitle_;
    std::array<RowWidgets, HOTKEY_ROWS.size()> rows_;
    QPushButton* apply_button_;

    // One recorder serves every field: only the focused one records.
    std::optional<std::size_t> recording_row_;
    QString text_before_recording_;
    std::set<int> recording_keys;  // keys held down, by scan code (key code without one)
    std::string recorded_hotkey;   // the last combination shown
};

}  // namespace qvo
