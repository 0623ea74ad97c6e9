#pragma once
// File choosers behind an interface: the program shows Qt's file dialogs, tests answer with
// a path of their own or a cancel.

#include <memory>

#include <QString>
#include <QStringList>

class QWidget;

namespace qvo {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file, or an empty text when the user cancelled. `filters` are Qt name
    // filters such as "CSV (*.csv)"; the first is preselected. The dialog opens in
    // `start_folder` when one is given.
    virtual QString open_file(const QString& title, const QStringList& filters, const QString& start_folder = {}) = 0;
    // `default_suffix` (without the dot) is added to a name typed without one.
    virtual QString save_file(const QString& title, const QString& default_suffix, const QStringList& filters) = 0;
};

// Modal dialogs over `parent`.
std::unique_ptr<FileChooser> make_file_dialog_chooser(QWidget* parent);

}  // namespace qvo
