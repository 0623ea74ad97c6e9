/*
 * Keeps the picker's note line as a disabled item flagged with a custom data role. window_entries
 * drops it when reading back, so relabelling only ever sees the direct-input entry and the window
 * titles. The direct-input entry is recognised by the catalogue text of every UI language, so a
 * change of language still finds the old entry.
 */
#include "ui/control_center/window_list.h"

#include <QComboBox>
#include <QStandardItemModel>

#include "locale/locale_utils.h"
#include "ui/control_center/combo_fill.h"

namespace qvo {
namespace {

// Marks the note line, whose text changes with the UI language.
constexpr int kNoteRole = Qt::UserRole + 1;

}  // namespace

bool is_direct_input(const QString& text) {
    for (std::string_view lang : UI_LANGS) {
        if (text == QString::fromStdString(tr("opt_direct_input", lang))) return true;
    }
    return false;
}

QStringList relabel_window_entries(QStringList entries, const QString& direct_input) {
    if (entries.isEmpty()) return {direct_input};
    // The old direct-input entry, in whatever language, is replaced in place.
    if (is_direct_input(entries.front())) {
        entries.front() = direct_input;
        return entries;
    }
    // Otherwise the entry is put first, after any copy of it further down is removed.
    entries.removeAll(direct_input);
    entries.prepend(direct_input);
    return entries;
}

void fill_window_list(QComboBox* list, const QStringList& entries, const QString& current,
                      const QString& unlisted_note) {
    fill_combo(list, entries, current);
    if (unlisted_note.isEmpty()) return;
    // Signals are blocked so that adding the note line emits no signals from the combo box.
    const QSignalBlocker quiet(list);
    list->addItem(unlisted_note);
    const int row = list->count() - 1;
    list->setItemData(row, true, kNoteRole);
    list->setItemData(row, unlisted_note, Qt::ToolTipRole);
    // The cast fails for a model that is not a QStandardItemModel, and then the note line stays
    // pickable.
    if (auto* model = qobject_cast<QStandardItemModel*>(list->model())) model->item(row)->setEnabled(false);
}

QStringList window_entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->itemData(i, kNoteRole).toBool()) entries << list->itemText(i);
    }
    return entries;
}

}  // namespace qvo
