/*
 * Keeps entry fields paired with catalogue keys. relabel sets each live field's placeholder in the
 * chosen language and empties a field whose text equals that key's text in some other UI language.
 */
#include "ui/control_center/placeholders.h"

#include <QLineEdit>

#include "locale/locale_utils.h"

namespace qvo {

namespace {

bool is_placeholder_text(const QString& content, const std::string& key) {
    for (std::string_view lang : UI_LANGS) {
        if (content == QString::fromStdString(tr(key, lang))) return true;
    }
    return false;
}

}  // namespace

void PlaceholderRegistry::add(QLineEdit* field, std::string key) { fields_.emplace_back(field, std::move(key)); }

void PlaceholderRegistry::relabel(const std::string& ui_lang) {
    for (const auto& [field, key] : fields_) {
        if (!field) continue;
        const QString placeholder = QString::fromStdString(tr(key, ui_lang));
        field->setPlaceholderText(placeholder);
        const QString content = field->text();
        // Text that matches the current language's placeholder is kept, so relabelling twice in a
        // row changes nothing.
        if (!content.isEmpty() && is_placeholder_text(content, key) && content != placeholder) field->clear();
    }
}

}  // namespace qvo
