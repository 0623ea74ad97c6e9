#pragma once
// The control center's "Translation Zones" tab: the guide to the overlay's zone keys, the
// button that starts and ends zone editing with a status line naming the active tool, and
// the zone-only OCR switch.
//
// The zones themselves are drawn on the overlay, which also switches between the tools; the
// tab only mirrors `zone_mode`, so the overlay calls update_zone_ui_status after each change.

#include <functional>
#include <string>

#include <QWidget>

#include "core/config.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qvo {

class ZoneTabActions;

class ZoneTab : public QWidget {
public:
    // `save` writes the configuration file.
    ZoneTab(Config& config, std::function<void()> save, QWidget* parent = nullptr);

    // Null goes back to doing nothing beyond storing and saving.
    void set_actions(ZoneTabActions* actions);

    // The setup button: "normal" enters zone editing with the inclusion tool, any other
    // mode (also one the tab does not know) leaves it.
    void toggle_zone_setup_mode();
    // Button text and colours and the status line from `zone_mode`.
    void update_zone_ui_status();
    void toggle_zone_only_mode();
    // The switch from the configuration, then the status.
    void show_config();
    void update_zone_settings_ui(const std::string& ui_lang);

    QLabel* title() const { return title_; }
    QLabel* guide() const { return guide_; }
    QPushButton* setup_button() const { return setup_button_; }
    QLabel* status_label() const { return status_; }
    QCheckBox* zone_only_switch() const { return zone_only_; }
    QLabel* tip() const { return tip_; }

private:
    std::string ui_lang() const;

    Config& config_;
    std::function<void()> save_;
    ZoneTabActions* actions_;

    QLabel* title_;
    QLabel* guide_;
    QPushButton* setup_button_;
    QLabel* status_;
    QCheckBox* zone_only_;
    QLabel* tip_;
};

}  // namespace qvo
