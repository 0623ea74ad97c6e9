/*
 * Builds the glossary tab's grid of fields, list and buttons, and turns each button into an edit
 * of the JSON object stored under "glossary" in the configuration. Every edit copies the current
 * glossary and changes the copy with the core helpers. It then goes through store, which writes
 * the config, saves the file and notifies the engine, before the list is redrawn and a message
 * shown. An event filter on the list's viewport catches clicks and copies the term into the entry
 * fields. CSV paths come from a replaceable FileChooser.
 */
#include "ui/control_center/glossary_tab.h"

#include <exception>
#include <filesystem>

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "core/glossary.h"
#include "core/glossary_csv.h"
#include "log/log_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr int kEntryWidth = 200;
constexpr int kGlossaryListHeight = 220;

// The file dialogs' texts are fixed, whatever the UI language.
const QString kImportTitle = QStringLiteral("용어 사전 불러오기 (.csv)");
const QString kExportTitle = QStringLiteral("용어 사전 내보내기 (.csv)");
const QStringList kCsvFilters{QStringLiteral("CSV 파일 (*.csv)"), QStringLiteral("모든 파일 (*.*)")};

// QFile::encodeName gives the file system's local 8-bit form of the name, which then becomes the
// std::filesystem path.
std::filesystem::path to_path(const QString& file) {
    return std::filesystem::path(QFile::encodeName(file).toStdString());
}

// A row of the grid: a label, an entry and, when given, a button; returns the entry.
QLineEdit* add_entry_row(QGridLayout* grid, int row, QLabel* label, QPushButton* button) {
    auto* entry = new QLineEdit;
    entry->setFixedWidth(kEntryWidth);
    grid->addWidget(label, row, 0);
    grid->addWidget(entry, row, 1, Qt::AlignLeft);
    if (button) grid->addWidget(button, row, 2);
    return entry;
}

}  // namespace

GlossaryTab::GlossaryTab(Config& config, CatalogueDialogs& dialogs, std::function<void()> save,
                         std::function<void(const Json&)> changed, QWidget* parent)
    : QWidget(parent),
      config_(config),
      dialogs_(dialogs),
      save_(std::move(save)),
      changed_(std::move(changed)),
      chooser_(make_file_dialog_chooser(this)) {
    build();
    connect(add_, &QPushButton::clicked, this, [this] { add_glossary_entry(); });
    connect(delete_, &QPushButton::clicked, this, [this] { delete_glossary_entry(); });
    connect(import_, &QPushButton::clicked, this, [this] { import_glossary_csv(); });
    connect(export_, &QPushButton::clicked, this, [this] { export_glossary_csv(); });
    // Clicks on a plain text edit arrive at its viewport, so the filter is installed there rather
    // than on list_.
    list_->viewport()->installEventFilter(this);
    // Sets every label in the current language and fills the list.
    _update_glossary_ui(ui_lang());
}

GlossaryTab::~GlossaryTab() = default;

// Replaces the dialog-based chooser, so import and export can run without a real dialog.
void GlossaryTab::set_file_chooser(std::unique_ptr<FileChooser> chooser) { chooser_ = std::move(chooser); }

void GlossaryTab::build() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    // Rows: 0 title, 1 source, 2 target with add, 3 list, 4 delete, 5 file buttons. Only column 1
    // (the entries) and row 3 (the list) take extra space as the tab grows.
    grid->setRowStretch(3, 1);

    title_ = new QLabel;
    set_font(title_, 15, true);
    grid->addWidget(title_, 0, 0, 1, 3);

    source_label_ = new QLabel;
    source_entry_ = add_entry_row(grid, 1, source_label_, nullptr);
    target_label_ = new QLabel;
    add_ = role_button(ButtonRole::accent);
    target_entry_ = add_entry_row(grid, 2, target_label_, add_);

    list_ = new QPlainTextEdit;
    list_->setReadOnly(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);  // one list line is one text block
    list_->setMinimumHeight(kGlossaryListHeight);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(list_, 3, 0, 1, 3);

    delete_label_ = new QLabel;
    delete_ = role_button(ButtonRole::destructive);
    delete_entry_ = add_entry_row(grid, 4, delete_label_, delete_);

    auto* files = new QHBoxLayout;
    import_ = new QPushButton;
    set_button_colors(import_, "#2E8B57", "#3CB371");
    export_ = role_button(ButtonRole::secondary);
    files->addWidget(import_);
    files->addWidget(export_);
    files->addStretch(1);
    grid->addLayout(files, 5, 0, 1, 3);
}

std::string GlossaryTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

Json GlossaryTab::glossary() const {
    Json glossary = config_.get("glossary", Json::object());
    // A missing or non-object value reads as an empty glossary, so the edit helpers always get an
    // object.
    return glossary.is_object() ? glossary : Json::object();
}

void GlossaryTab::store(Json glossary) {
    // Config first, then the file, then the callback, so the engine receives the same glossary
    // that was stored.
    config_.set("glossary", glossary);
    save_();
    changed_(glossary);
}

void GlossaryTab::refresh_glossary_textbox() {
    const std::string lang = ui_lang();
    const GlossaryListTexts texts{qvo::tr("glossary_empty_tip", lang), qvo::tr("hdr_glossary_source", lang),
                                  qvo::tr("hdr_glossary_target", lang)};
    list_->setPlainText(QString::fromStdString(glossary_list_text(glossary(), texts)));
}

bool GlossaryTab::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button releases on the list's viewport are handled.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) on_glossary_click(mouse->position().toPoint());
    }
    // The base result is returned, so the event still reaches the list.
    return QWidget::eventFilter(watched, event);
}

void GlossaryTab::on_glossary_click(const QPoint& pos) {
    const Json current = glossary();
    // With wrapping off, the block under the click is exactly one list line.
    const QString line = list_->cursorForPosition(pos).block().text();
    const auto term = glossary_term_of_line(current, line.toStdString());
    // When the line maps to no term, the click changes nothing.
    if (!term) return;
    const QString source = QString::fromStdString(*term);
    source_entry_->setText(source);
    // The term also goes into the delete field, so the next step can be either a replace or a
    // delete.
    delete_entry_->setText(source);
    target_entry_->setText(QString::fromStdString(glossary_target_text(current.at(*term))));
}

void GlossaryTab::add_glossary_entry() {
    Json changed = glossary();
    // When the helper rejects the input, nothing is stored and no message appears.
    if (!set_glossary_entry(changed, source_entry_->text().toStdString(), target_entry_->text().toStdString()))
        return;
    store(std::move(changed));
    // Fields are cleared only after a successful store.
    source_entry_->clear();
    target_entry_->clear();
    refresh_glossary_textbox();
    dialogs_.show_info("msg_glossary_add_success");
}

void GlossaryTab::delete_glossary_entry() {
    Json changed = glossary();
    if (!remove_glossary_entry(changed, delete_entry_->text().toStdString())) return;
    store(std::move(changed));
    delete_entry_->clear();
    refresh_glossary_textbox();
    dialogs_.show_info("msg_glossary_delete_success");
}

void GlossaryTab::import_glossary_csv() {
    const QString file = chooser_->open_file(kImportTitle, kCsvFilters);
    // An empty path means the dialog was cancelled.
    if (file.isEmpty()) return;
    Json imported;
    try {
        imported = read_glossary_csv(to_path(file));
    } catch (const std::exception& e) {
        app_log().warn("[Glossary] Import failed: {}", e.what());
        // A read error leaves the stored glossary unchanged.
        dialogs_.show_error("msg_glossary_import_error", {{"error", e.what()}});
        return;
    }
    if (imported.empty()) {
        dialogs_.show_warning("msg_glossary_import_empty_warning", {}, "title_import_warning");
        return;
    }
    Json merged = glossary();
    // Imported terms are merged into a copy of the current glossary, which is then stored once.
    merge_glossary(merged, imported);
    store(std::move(merged));
    refresh_glossary_textbox();
    // The count is the number of imported terms, not of the terms that were new.
    dialogs_.show_info("msg_glossary_import_success", {{"count", std::to_string(imported.size())}});
}

void GlossaryTab::export_glossary_csv() {
    const Json current = glossary();
    // The warning comes before any dialog opens, so an empty glossary never asks for a file name.
    if (current.empty()) {
        dialogs_.show_warning("msg_glossary_export_empty_warning", {}, "title_export_warning");
        return;
    }
    // "csv" is added to a name typed without a suffix.
    const QString file = chooser_->save_file(kExportTitle, QStringLiteral("csv"), kCsvFilters);
    if (file.isEmpty()) return;
    try {
        write_glossary_csv(to_path(file), current);
    } catch (const std::exception& e) {
        app_log().warn("[Glossary] Export failed: {}", e.what());
        dialogs_.show_error("msg_glossary_export_error", {{"error", e.what()}});
        return;
    }
    dialogs_.show_info("msg_glossary_export_success");
}

void GlossaryTab::_update_glossary_ui(const std::string& ui_lang) {
    // The delete row reuses the source word label, since both take a source term.
    title_->setText(text_of("lbl_glossary_title", ui_lang));
    source_label_->setText(text_of("lbl_glossary_src_word", ui_lang));
    target_label_->setText(text_of("lbl_glossary_tgt_word", ui_lang));
    delete_label_->setText(text_of("lbl_glossary_src_word", ui_lang));
    add_->setText(button_text_of("btn_glossary_add", ui_lang));
    delete_->setText(button_text_of("btn_glossary_delete", ui_lang));
    import_->setText(button_text_of("btn_glossary_import", ui_lang));
    export_->setText(button_text_of("btn_glossary_export", ui_lang));
    // Re-renders the list so its empty tip and headers follow the language.
    refresh_glossary_textbox();
}

}  // namespace qvo
