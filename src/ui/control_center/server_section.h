#pragma once
// The model tab's "Model Server" section, below the local engine's box: the switch, the base
// URL, the model (typed, or picked from the list the server offers), the API key, the request
// timeout, and "Test connection", which asks the server on a worker thread and writes what it
// found, in the UI language, into the line under the button. The key is never shown: a stored
// one reads "***", a typed one is hidden as it is typed, and it goes to the key store on Apply,
// not into the configuration.

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "core/config.h"
#include "translation/server_probe.h"
#include "translation/server_request.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qvo {

inline constexpr int MIN_SERVER_TIMEOUT_S = 5;
inline constexpr int MAX_SERVER_TIMEOUT_S = 600;

// What the section needs of the engines.
struct ServerSectionLinks {
    std::function<bool()> key_stored;
    std::function<void(const std::string& key)> store_key;  // empty: forget; may throw
    // Blocks for the server's time; called on a worker thread.
    std::function<ServerProbeReport(const ServerSettings&, const std::string& typed_key)> probe;
};

// The catalogue key that says, in the user's words, why the server did not answer.
std::string_view server_fault_key(ServerFault fault);
// The line "Test connection" shows for `report`: each step that was reached, then what
// failed with the server's own words.
QString probe_summary(const ServerProbeReport& report, const std::string& ui_lang);

class ServerSection : public QWidget {
public:
    ServerSection(Config& config, ServerSectionLinks links, QWidget* parent = nullptr);

    void show_config();
    void relabel(const std::string& ui_lang);
    // The settings as the fields give them, over the configured ones the section does not show.
    ServerSettings read_settings() const;
    // Stores the fields in the configuration and a typed or forgotten key in the key store.
    // Throws (the message holds no key) when the key could not be stored.
    void apply();
    bool enabled_in_fields() const;

    void test_connection();
    bool testing() const { return testing_; }
    void show_report(const ServerProbeReport& report);

    QCheckBox* switch_box() const { return enabled_; }
    QLineEdit* base_url_field() const { return base_url_; }
    QComboBox* model_list() const { return model_; }
    QLineEdit* key_field() const { return key_; }
    QPushButton* forget_key_button() const { return forget_key_; }
    QSpinBox* timeout_box() const { return timeout_; }
    QPushButton* test_button() const { return test_; }
    QLabel* result_line() const { return result_; }

private:
    void show_key_state();
    std::string ui_lang() const;

    Config& config_;
    ServerSectionLinks links_;
    bool testing_ = false;
    bool forget_key_pending_ = false;
    bool key_known_stored_ = false;
    ServerProbeReport last_report_;
    bool has_report_ = false;

    QLabel* title_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QLabel* base_url_label_ = nullptr;
    QLineEdit* base_url_ = nullptr;
    QLabel* model_label_ = nullptr;
    QComboBox* model_ = nullptr;
    QLabel* key_label_ = nullptr;
    QLineEdit* key_ = nullptr;
    QPushButton* forget_key_ = nullptr;
    QLabel* timeout_label_ = nullptr;
    QSpinBox* timeout_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* result_ = nullptr;
};

}  // namespace qvo
