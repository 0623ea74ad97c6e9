#pragma once
// The dashboard's window picker: a direct-input entry in the UI language, then the titles
// of the visible windows, then a line saying which windows cannot be listed, if any.

#include <QString>
#include <QStringList>

class QComboBox;

namespace qvo {

// Whether `text` is the direct-input entry in any UI language.
bool is_direct_input(const QString& text);

// The entries after a change of UI language: the direct-input entry in `direct_input`
// first, every window title kept.
QStringList relabel_window_entries(QStringList entries, const QString& direct_input);

// Fills the picker with `entries` and selects `current`; a non-empty `unlisted_note` ends
// the list as a line that cannot be picked.
void fill_window_list(QComboBox* list, const QStringList& entries, const QString& current,
                      const QString& unlisted_note);

// The picker's entries without its note line.
QStringList window_entries(const QComboBox* list);

}  // namespace qvo
