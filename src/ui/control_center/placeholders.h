#pragma once
// Entry fields whose placeholder text follows the UI language.

#include <string>
#include <utility>
#include <vector>

#include <QPointer>

class QLineEdit;

namespace qvo {

class PlaceholderRegistry {
public:
    void add(QLineEdit* field, std::string key);

    // Sets every field's placeholder in `ui_lang`. A field whose content is a placeholder
    // text of any UI language is emptied; typed content stays.
    void relabel(const std::string& ui_lang);

private:
    std::vector<std::pair<QPointer<QLineEdit>, std::string>> fields_;
};

}  // namespace qvo
