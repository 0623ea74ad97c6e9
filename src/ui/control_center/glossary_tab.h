#pragma once
// The control center's "Glossary" tab: add, replace and delete single terms, the list of all
// terms (a click on a line copies its term into the fields), and CSV import and export.
//
// The glossary lives in the configuration under "glossary". Every change is stored there,
// saved, and handed to the translation engine at once, so the next request uses it. The
// rules (trimming, order, the CSV format) are in core/glossary*.h; this class only shows them.

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "core/config.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPoint;
class QPushButton;

namespace qvo {

class CatalogueDialogs;
class FileChooser;

class GlossaryTab : public QWidget {
public:
    // `save` writes the configuration file; `changed` receives the glossary after each change.
    GlossaryTab(Config& config, CatalogueDialogs& dialogs, std::function<void()> save,
                std::function<void(const Json& glossary)> changed, QWidget* parent = nullptr);
    ~GlossaryTab() override;

    void set_file_chooser(std::unique_ptr<FileChooser> chooser);

    void refresh_glossary_textbox();
    // `pos` in the list's viewport.
    void on_glossary_click(const QPoint& pos);
    void add_glossary_entry();
    void delete_glossary_entry();
    void import_glossary_csv();
    void export_glossary_csv();
    void _update_glossary_ui(const std::string& ui_lang);

    QLabel* title() const { return title_; }
    QLabel* source_label() const { return source_label_; }
    QLabel* target_label() const { return target_label_; }
    QLabel* delete_label() const { return delete_label_; }
    QLineEdit* source_entry() const { return source_entry_; }
    QLineEdit* target_entry() const { return target_entry_; }
    QLineEdit* delete_entry() const { return delete_entry_; }
    QPlainTextEdit* list() const { return list_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* delete_button() const { return delete_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* export_button() const { return export_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    Json glossary() const;
    // Stores, saves and hands over a changed glossary, then shows it.
    void store(Json glossary);
    std::string ui_lang() const;

    Config& config_;
    CatalogueDialogs& dialogs_;
    std::function<void()> save_;
    std::function<void(const Json&)> changed_;
    std::unique_ptr<FileChooser> chooser_;

    QLabel* title_ = nullptr;
    QLabel* source_label_ = nullptr;
    QLabel* target_label_ = nullptr;
    QLabel* delete_label_ = nullptr;
    QLineEdit* source_entry_ = nullptr;
    QLineEdit* target_entry_ = nullptr;
    QLineEdit* delete_entry_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace qvo
