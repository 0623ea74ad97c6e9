#pragma once
// Catalogue texts as Qt strings for the tabs' widgets.

#include <string>
#include <string_view>

#include <QString>

#include "locale/locale_utils.h"
#include "ui/control_center/dialogs.h"

namespace qvo {

// A UTF-8 text of ours as a Qt string.
inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline QString text_of(std::string_view key, std::string_view lang) {
    return QString::fromStdString(qvo::tr(key, lang));
}

// For buttons and check boxes, which read "&" as a mnemonic marker: catalogue texts mean a
// literal ampersand ("Capture Screen & Perform OCR").
inline QString button_text_of(std::string_view key, std::string_view lang) {
    return text_of(key, lang).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The text of `key` with its "{name}" placeholders filled; a text that cannot be filled is
// logged and shown as it stands.
QString filled_text_of(std::string_view key, std::string_view lang, const NamedValues& values);

}  // namespace qvo
