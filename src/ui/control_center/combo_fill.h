#pragma once
// Refilling a choice list without firing its change signals.

#include <string>
#include <vector>

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

namespace qvo {

// Replaces the entries and selects `current` (nothing when it is not among them).
inline void fill_combo(QComboBox* combo, const QStringList& items, const QString& current) {
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(combo->findText(current));
}

inline QStringList to_qt(const std::vector<std::string>& items) {
    QStringList out;
    for (const auto& item : items) out << QString::fromStdString(item);
    return out;
}

}  // namespace qvo
