/*
 * Looks up a catalogue text and fills its named placeholders; when filling throws, the failure is
 * logged under the key and the unfilled text is returned.
 */
#include "ui/control_center/catalogue_text.h"

#include "log/log_utils.h"

namespace qvo {

QString filled_text_of(std::string_view key, std::string_view lang, const NamedValues& values) {
    const std::string text = qvo::tr(key, lang);
    try {
        return QString::fromStdString(fill_named(text, values));
    } catch (const std::exception& e) {
        app_log().error("[App] Format failed for label '{}': {}", key, e.what());
    }
    return QString::fromStdString(text);
}

}  // namespace qvo
