#pragma once
// The dashboard's window picker: a direct-input entry in the UI language, then the titles
// of the visible windows.

#include <QString>
#include <QStringList>

namespace qvo {

// Whether `text` is the direct-input entry in any UI language.
bool is_direct_input(const QString& text);

// The entries after a change of UI language: the direct-input entry in `direct_input`
// first, every window title kept.
QStringList relabel_window_entries(QStringList entries, const QString& direct_input);

}  // namespace qvo
