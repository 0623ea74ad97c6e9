/*
 * Wraps a modal QFileDialog behind the FileChooser interface. Open and save share one run that
 * differs only in accept mode, file mode, suffix and start folder.
 */
#include "ui/control_center/file_chooser.h"

#include <QFileDialog>
#include <QPointer>

namespace qvo {

namespace {

class FileDialogChooser final : public FileChooser {
public:
    explicit FileDialogChooser(QWidget* parent) : parent_(parent) {}

    QString open_file(const QString& title, const QStringList& filters, const QString& start_folder) override {
        return run(title, QFileDialog::AcceptOpen, {}, filters, start_folder);
    }
    QString save_file(const QString& title, const QString& default_suffix, const QStringList& filters) override {
        return run(title, QFileDialog::AcceptSave, default_suffix, filters, {});
    }

private:
    QString run(const QString& title, QFileDialog::AcceptMode mode, const QString& suffix, const QStringList& filters,
                const QString& start_folder) {
        QFileDialog dialog(parent_, title, start_folder);
        dialog.setAcceptMode(mode);
        // Opening accepts only a file that already exists; saving accepts any name, including a
        // new one.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.setNameFilters(filters);
        // A cancel, or acceptance with nothing selected, gives the empty text that callers read as
        // cancelled; otherwise only the first selected file is returned.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }

    // QPointer turns null if the parent is destroyed, and the dialog then opens without a parent.
    QPointer<QWidget> parent_;
};

}  // namespace

std::unique_ptr<FileChooser> make_file_dialog_chooser(QWidget* parent) {
    return std::make_unique<FileDialogChooser>(parent);
}

}  // namespace qvo
