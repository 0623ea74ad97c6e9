/*
 * Opens files through QFileDialog::getOpenFileName, turning each FileType into a Qt name filter
 * and the dialog's empty result into nullopt.
 */
#include "ui/control_center/file_picker.h"

#include <QFileDialog>
#include <QStringList>

namespace qvo {

namespace {

class FileDialogPicker final : public FilePicker {
public:
    explicit FileDialogPicker(QWidget* parent) : parent_(parent) {}

    std::optional<std::filesystem::path> open_file(const std::string& title, const std::vector<FileType>& types,
                                                   const std::filesystem::path& start_folder) override {
        QStringList filters;
        // Each type becomes "name (pattern)", e.g. "GGUF Model Files (*.gguf)". Qt separates the
        // filters by ";;" and preselects the first.
        for (const FileType& type : types)
            filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(type.name),
                                                     QString::fromStdString(type.pattern));
        const QString chosen = QFileDialog::getOpenFileName(parent_, QString::fromStdString(title),
                                                            QString::fromStdString(start_folder.string()),
                                                            filters.join(QStringLiteral(";;")));
        // The static dialog returns an empty text when the user cancels.
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    }

private:
    QWidget* parent_;
};

}  // namespace

std::unique_ptr<FilePicker> make_file_dialog_picker(QWidget* parent) {
    return std::make_unique<FileDialogPicker>(parent);
}

}  // namespace qvo
