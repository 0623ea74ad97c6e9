#include "ui/control_center/window_list.h"

#include "locale/locale_utils.h"

namespace qvo {

bool is_direct_input(const QString& text) {
    for (std::string_view lang : UI_LANGS) {
        if (text == QString::fromStdString(tr("opt_direct_input", lang))) return true;
    }
    return false;
}

QStringList relabel_window_entries(QStringList entries, const QString& direct_input) {
    if (entries.isEmpty()) return {direct_input};
    if (is_direct_input(entries.front())) {
        entries.front() = direct_input;
        return entries;
    }
    entries.removeAll(direct_input);
    entries.prepend(direct_input);
    return entries;
}

}  // namespace qvo
