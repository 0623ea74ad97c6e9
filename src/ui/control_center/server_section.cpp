/*
 * Builds the model server section and moves its values between the widgets, the configuration and
 * a key store reached only through the links. show_config fills the fields from the configuration,
 * read_settings reads them back, and apply writes them, calling the store only when a key was
 * typed or a forget is pending. test_connection runs the probe on a detached worker thread and
 * returns its report to the GUI thread, where show_report writes the summary and offers the
 * server's model names. The testing flag and the last report let relabel redraw the result line in
 * a new language.
 */
#include "ui/control_center/server_section.h"

#include <cmath>
#include <exception>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "log/crash_hooks.h"
#include "log/log_utils.h"
#include "log/secret_masking.h"
#include "translation/translator_settings.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/combo_fill.h"
#include "ui/control_center/theme.h"

namespace qvo {
namespace {

constexpr const char* URL_EXAMPLE = "http://192.168.1.20:8080/v1";
// Joins the steps that were reached into one line; for example reachable, models listed and
// answered give three texts separated by this mark.
const QString STEP_SEPARATOR = QStringLiteral(" · ");

QLabel* field_label() {
    auto* label = new QLabel;
    set_font(label, 11, true);
    return label;
}

}  // namespace

std::string_view server_fault_key(ServerFault fault) {
    switch (fault) {
        case ServerFault::refused: return "msg_server_fault_refused";
        case ServerFault::dns: return "msg_server_fault_dns";
        case ServerFault::timeout: return "msg_server_fault_timeout";
        case ServerFault::cut: return "msg_server_fault_cut";
        case ServerFault::unauthorized: return "msg_server_fault_unauthorized";
        case ServerFault::not_found: return "msg_server_fault_not_found";
        case ServerFault::rate_limited: return "msg_server_fault_rate_limited";
        case ServerFault::server_failure: return "msg_server_fault_server_failure";
        case ServerFault::not_json: return "msg_server_fault_not_json";
        case ServerFault::too_long: return "msg_server_fault_too_long";
        case ServerFault::tls: return "msg_server_fault_tls";
        case ServerFault::cancelled: return "msg_server_fault_cancelled";
        // other leaves the switch and reaches the shared fallback key below, which also serves any
        // value the switch does not name.
        case ServerFault::other: break;
    }
    return "msg_server_fault_other";
}

QString probe_summary(const ServerProbeReport& report, const std::string& lang) {
    QStringList steps;
    // The model step is reported only when the server was reachable. The completion step is added
    // on its own, so an answer with no reachable step shows just the round trip.
    if (report.reachable) {
        steps << text_of("msg_server_reachable", lang);
        steps << (report.models_listed
                      ? filled_text_of("msg_server_models_listed", lang, {{"count", std::to_string(report.models.size())}})
                      : text_of("msg_server_no_model_list", lang));
    }
    // The round trip is rounded to whole milliseconds; for example 212.6 becomes 213.
    if (report.completion_answered)
        steps << filled_text_of("msg_server_answered", lang,
                                {{"ms", std::to_string(std::lround(report.round_trip_ms))}});
    QString line = steps.join(STEP_SEPARATOR);
    // A fault goes on its own line after the steps, or stands alone when no step was reached. Its
    // error text passes through mask_secrets first.
    if (report.fault) {
        if (!line.isEmpty()) line += '\n';
        line += filled_text_of("msg_server_failed", lang,
                               {{"reason", qvo::tr(server_fault_key(*report.fault), lang)},
                                {"error", mask_secrets(report.error)}});
    }
    return line;
}

ServerSection::ServerSection(Config& config, ServerSectionLinks links, QWidget* parent)
    : QWidget(parent), config_(config), links_(std::move(links)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    title_ = bold_label(13);
    enabled_ = new QCheckBox;
    set_font(enabled_, 11, true);

    base_url_label_ = field_label();
    base_url_ = new QLineEdit;
    base_url_->setPlaceholderText(QString::fromLatin1(URL_EXAMPLE));
    model_label_ = field_label();
    model_ = new QComboBox;
    model_->setEditable(true);
    // The model can be typed freely; NoInsert keeps typed names out of the list, so only the names
    // passed to fill_combo appear there.
    model_->setInsertPolicy(QComboBox::NoInsert);
    key_label_ = field_label();
    key_ = new QLineEdit;
    key_->setEchoMode(QLineEdit::Password);
    key_->setAttribute(Qt::WA_InputMethodEnabled, false);
    forget_key_ = new QPushButton;
    set_button_role(forget_key_, ButtonRole::secondary);
    timeout_label_ = field_label();
    timeout_ = new QSpinBox;
    // Holds whole seconds between the two bounds; show_config rounds the configured value, for
    // example 29.6 shows as 30.
    timeout_->setRange(MIN_SERVER_TIMEOUT_S, MAX_SERVER_TIMEOUT_S);
    timeout_->setSuffix(QStringLiteral(" s"));

    // Names above their fields: long names (Thai, German-length English) never squeeze the
    // fields at the window's minimum width.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(2);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->addWidget(base_url_label_, 0, 0);
    fields->addWidget(model_label_, 0, 1);
    fields->addWidget(base_url_, 1, 0);
    fields->addWidget(model_, 1, 1);
    fields->addWidget(key_label_, 2, 0);
    fields->addWidget(timeout_label_, 2, 1);
    auto* key_row = new QHBoxLayout;
    key_row->addWidget(key_, 1);
    key_row->addWidget(forget_key_);
    fields->addLayout(key_row, 3, 0);
    // The timeout box keeps its own width at the left of its column instead of stretching.
    fields->addWidget(timeout_, 3, 1, Qt::AlignLeft);

    test_ = new QPushButton;
    set_button_role(test_, ButtonRole::neutral);
    set_font(test_, 11, true);
    result_ = wrapped_label(11, colors::hint);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* test_row = new QHBoxLayout;
    // The button keeps its size and stays at the top while a long result wraps beside it.
    test_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    test_row->addWidget(test_, 0, Qt::AlignTop);
    test_row->addWidget(result_, 1);

    layout->addWidget(title_);
    layout->addWidget(enabled_);
    layout->addLayout(fields);
    layout->addLayout(test_row);

    // Turning the switch on may be the first time the key store is asked; see show_key_state.
    connect(enabled_, &QCheckBox::toggled, this, [this] { show_key_state(); });
    connect(forget_key_, &QPushButton::clicked, this, [this] {
        // Forgetting only marks the key: the store is told on Apply, while the placeholder and
        // button update now.
        forget_key_pending_ = true;
        key_->clear();
        show_key_state();
    });
    connect(test_, &QPushButton::clicked, this, [this] { test_connection(); });
    show_config();
    relabel(ui_lang());
}

std::string ServerSection::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void ServerSection::show_config() {
    const ServerSettings s = server_settings(config_);
    {
        // Blocked so that setting the switch does not run its toggled handler; show_key_state runs
        // once at the end instead.
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(s.enabled);
    }
    base_url_->setText(q(s.base_url));
    fill_combo(model_, {}, q(s.model));
    model_->setEditText(q(s.model));
    timeout_->setValue(static_cast<int>(std::lround(s.timeout_s)));
    // Showing the configuration drops any unapplied typed key and any pending forget.
    key_->clear();
    forget_key_pending_ = false;
    show_key_state();
}

void ServerSection::relabel(const std::string& lang) {
    title_->setText(text_of("lbl_server_section", lang));
    enabled_->setText(button_text_of("chk_server_enabled", lang));
    base_url_label_->setText(text_of("lbl_server_base_url", lang));
    model_label_->setText(text_of("lbl_server_model", lang));
    key_label_->setText(text_of("lbl_server_api_key", lang));
    forget_key_->setText(button_text_of("btn_server_key_forget", lang));
    timeout_label_->setText(text_of("lbl_server_timeout", lang));
    test_->setText(button_text_of("btn_server_test", lang));
    // The result line is redrawn only when it holds something: the testing note while a test runs,
    // otherwise the last report in the new language.
    if (testing_)
        result_->setText(text_of("msg_server_testing", lang));
    else if (has_report_)
        result_->setText(probe_summary(last_report_, lang));
}

// The store is asked only once the server engine is wanted, so with it off nothing talks to
// the desktop's secret service.
void ServerSection::show_key_state() {
    // Once the store has answered yes it is not asked again, until apply sets the flag from the
    // key it stored. A throwing store leaves the flag false and is only logged.
    if (!key_known_stored_ && enabled_->isChecked() && links_.key_stored) {
        try {
            key_known_stored_ = links_.key_stored();
        } catch (const std::exception&) {
            log_exception(app_log(), "[App] Could not read the model server's key store");
        }
    }
    // A pending forget hides the stored key: no mask placeholder, and the forget button is
    // disabled.
    const bool stored = key_known_stored_ && !forget_key_pending_;
    key_->setPlaceholderText(stored ? QString::fromUtf8(MASKED_SECRET.data(), MASKED_SECRET.size()) : QString());
    forget_key_->setEnabled(stored);
}

bool ServerSection::enabled_in_fields() const { return enabled_->isChecked(); }

ServerSettings ServerSection::read_settings() const {
    ServerSettings s = server_settings(config_);
    s.enabled = enabled_->isChecked();
    s.base_url = base_url_->text().trimmed().toStdString();
    // An empty URL field is read as the example URL.
    if (s.base_url.empty()) s.base_url = URL_EXAMPLE;
    s.model = model_->currentText().trimmed().toStdString();
    s.timeout_s = timeout_->value();
    return s;
}

void ServerSection::apply() {
    const ServerSettings s = read_settings();
    config_.set("server_engine_enabled", s.enabled);
    config_.set("server_base_url", s.base_url);
    config_.set("server_model", s.model);
    config_.set("server_timeout_s", s.timeout_s);
    const std::string typed = key_->text().trimmed().toStdString();
    // With no typed key and no pending forget the store is left alone. An empty key with a forget
    // pending asks the store to forget.
    if (typed.empty() && !forget_key_pending_) return;
    // The key is registered with the secret masking before store_key, which may throw. A throw
    // leaves the field and the pending flag as they were, with the configuration already written.
    add_secret(typed);
    links_.store_key(typed);
    key_->clear();
    forget_key_pending_ = false;
    key_known_stored_ = !typed.empty();
    show_key_state();
}

void ServerSection::test_connection() {
    // A second click while a test runs, or a missing probe link, does nothing.
    if (testing_ || !links_.probe) return;
    testing_ = true;
    test_->setEnabled(false);
    result_->setText(text_of("msg_server_testing", ui_lang()));
    const ServerSettings settings = read_settings();
    // The typed key, not the stored one, goes to the probe. It is registered first so that masked
    // error text can hide it.
    const std::string typed = key_->text().trimmed().toStdString();
    add_secret(typed);
    // The answer comes back through the application object, which outlives this section; the
    // section may be gone by then.
    QPointer<ServerSection> self(this);
    // The worker captures copies of the probe, settings and key, and touches no member of the
    // section. An exception from the probe becomes an other fault with masked text.
    named_thread("ServerTest", [self, probe = links_.probe, settings, typed] {
        ServerProbeReport report;
        try {
            report = probe(settings, typed);
        } catch (const std::exception& e) {
            report.fault = ServerFault::other;
            report.error = mask_secrets(e.what());
        }
        // Queued onto the application object, the lambda runs on its thread. The QPointer check
        // skips the report when the section was destroyed meanwhile.
        QMetaObject::invokeMethod(
            qApp, [self, report] {
                if (self) self->show_report(report);
            },
            Qt::QueuedConnection);
    }).detach();
}

void ServerSection::show_report(const ServerProbeReport& report) {
    // Clears the testing state first, so relabel stops showing the testing note.
    testing_ = false;
    test_->setEnabled(true);
    last_report_ = report;
    has_report_ = true;
    set_text_color(result_, report.fault ? colors::status_bad : colors::status_ok);
    result_->setText(probe_summary(report, ui_lang()));
    // The server's names refill the list only when it sent some, and the model text typed so far
    // is kept across the refill.
    if (!report.models.empty()) {
        const QString typed = model_->currentText();
        QStringList names;
        for (const std::string& m : report.models) names << q(m);
        fill_combo(model_, names, typed);
        model_->setEditText(typed);
    }
}

}  // namespace qvo
