#pragma once
// Catalogue messages in dialogs. The window talks to a DialogPresenter, which shows real
// message boxes in the program and records the calls in tests.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locale/named_text.h"

class QWidget;

namespace qvo {

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual void info(const std::string& title, const std::string& text) = 0;
    virtual void warning(const std::string& title, const std::string& text) = 0;
    virtual void error(const std::string& title, const std::string& text) = 0;
    virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
};

// Modal message boxes over `parent`.
std::unique_ptr<DialogPresenter> make_message_box_presenter(QWidget* parent);

// Looks message and title up in the current UI language and fills the named values; a
// message that cannot be filled is logged and shown as it stands.
class CatalogueDialogs {
public:
    CatalogueDialogs(std::unique_ptr<DialogPresenter> presenter, std::function<std::string()> ui_lang);

    void set_presenter(std::unique_ptr<DialogPresenter> presenter);

    void show_info(std::string_view key, const NamedValues& values = {}, std::string_view title_key = "title_info");
    void show_warning(std::string_view key, const NamedValues& values = {},
                      std::string_view title_key = "title_warning");
    void show_error(std::string_view key, const NamedValues& values = {}, std::string_view title_key = "title_error");
    bool ask_yes_no(std::string_view key, const NamedValues& values = {}, std::string_view title_key = "title_confirm");
    // An error text that has no catalogue entry (an exception's text) under a catalogue title.
    void show_error_text(const std::string& text, std::string_view title_key = "title_error");
    // A warning whose title and text are fixed rather than catalogue entries.
    void show_warning_text(const std::string& title, const std::string& text);
    // The same for an information and an error box.
    void show_fixed_info(const std::string& title, const std::string& text);
    void show_fixed_error(const std::string& title, const std::string& text);

private:
    std::pair<std::string, std::string> texts(std::string_view kind, std::string_view key, const NamedValues& values,
                                              std::string_view title_key) const;

    std::unique_ptr<DialogPresenter> presenter_;
    std::function<std::string()> ui_lang_;
};

}  // namespace qvo
