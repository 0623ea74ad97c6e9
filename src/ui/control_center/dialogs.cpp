/*
 * Turns catalogue keys into dialog texts and hands them to a DialogPresenter. On every call,
 * CatalogueDialogs asks its ui_lang callback for the language, looks up the title and message,
 * fills in the named values and calls the matching presenter method. The *_text and fixed variants
 * skip the lookup for text that is already final. MessageBoxPresenter is the presenter that shows
 * modal QMessageBox dialogs.
 */
#include "ui/control_center/dialogs.h"

#include <stdexcept>

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "log/log_utils.h"

namespace qvo {

namespace {

class MessageBoxPresenter final : public DialogPresenter {
public:
    explicit MessageBoxPresenter(QWidget* parent) : parent_(parent) {}

    void info(const std::string& title, const std::string& text) override {
        QMessageBox::information(parent_, q(title), q(text));
    }
    void warning(const std::string& title, const std::string& text) override {
        QMessageBox::warning(parent_, q(title), q(text));
    }
    void error(const std::string& title, const std::string& text) override {
        QMessageBox::critical(parent_, q(title), q(text));
    }
    // True only when the user picks Yes; any other result gives false.
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        return QMessageBox::question(parent_, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }

private:
    // A QPointer turns null if the parent widget is destroyed, so later boxes open without a
    // parent rather than through a dangling pointer.
    QPointer<QWidget> parent_;
};


}  // namespace

std::unique_ptr<DialogPresenter> make_message_box_presenter(QWidget* parent) {
    return std::make_unique<MessageBoxPresenter>(parent);
}

CatalogueDialogs::CatalogueDialogs(std::unique_ptr<DialogPresenter> presenter, std::function<std::string()> ui_lang)
    : presenter_(std::move(presenter)), ui_lang_(std::move(ui_lang)) {}

// Replaces and destroys the previous presenter; every later dialog goes to the new one.
void CatalogueDialogs::set_presenter(std::unique_ptr<DialogPresenter> presenter) { presenter_ = std::move(presenter); }

// The language is read once, so the title and message come out in the same language. Only the
// message is filled; the title is looked up as it stands, and kind only labels the log line.
std::pair<std::string, std::string> CatalogueDialogs::texts(std::string_view kind, std::string_view key,
                                                            const NamedValues& values,
                                                            std::string_view title_key) const {
    const std::string lang = ui_lang_();
    std::string message = tr(key, lang);
    try {
        message = fill_named(message, values);
    } catch (const std::exception& e) {
        app_log().error("[App] Format failed for {} msg '{}': {}", kind, key, e.what());
    }
    return {tr(title_key, lang), message};
}

void CatalogueDialogs::show_info(std::string_view key, const NamedValues& values, std::string_view title_key) {
    const auto [title, text] = texts("info", key, values, title_key);
    presenter_->info(title, text);
}

void CatalogueDialogs::show_warning(std::string_view key, const NamedValues& values, std::string_view title_key) {
    const auto [title, text] = texts("warning", key, values, title_key);
    presenter_->warning(title, text);
}

void CatalogueDialogs::show_error(std::string_view key, const NamedValues& values, std::string_view title_key) {
    const auto [title, text] = texts("error", key, values, title_key);
    presenter_->error(title, text);
}

bool CatalogueDialogs::ask_yes_no(std::string_view key, const NamedValues& values, std::string_view title_key) {
    const auto [title, text] = texts("confirm", key, values, title_key);
    return presenter_->ask_yes_no(title, text);
}

// The text is shown as given, without fill_named; only the title comes from the catalogue.
void CatalogueDialogs::show_error_text(const std::string& text, std::string_view title_key) {
    presenter_->error(tr(title_key, ui_lang_()), text);
}

void CatalogueDialogs::show_warning_text(const std::string& title, const std::string& text) {
    presenter_->warning(title, text);
}

void CatalogueDialogs::show_fixed_info(const std::string& title, const std::string& text) {
    presenter_->info(title, text);
}

void CatalogueDialogs::show_fixed_error(const std::string& title, const std::string& text) {
    presenter_->error(title, text);
}

}  // namespace qvo
