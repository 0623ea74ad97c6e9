/*
 * Lists translation-cache rows through a CacheDbStore and lets the user search, edit, delete or
 * clear them, showing a note when the cache runs from memory only. Every refresh goes through
 * search_db_cache, which fetches one page, builds a new list body, replaces the old one and
 * rebuilds rows_ with it; each row's buttons capture their index into rows_. Nothing loads until
 * set_store supplies a store, and store failures are logged and shown in an error dialog instead
 * of propagating.
 */
#include "ui/control_center/cache_db_tab.h"

#include <exception>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "log/log_utils.h"
#include "control/cache_db_store.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/dialogs.h"
#include "ui/control_center/text_fit.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr int kSearchEntryWidth = 240;
constexpr int kSearchButtonWidth = 70;
constexpr int kClearAllWidth = 160;
constexpr int kCacheListHeight = 360;
constexpr int kSourceWrap = 250;
constexpr int kTranslationWidth = 220;
constexpr int kRowButtonWidth = 50;
constexpr const char* kCountColor = "#00BFFF";

QPushButton* sized_button(int width, ButtonRole role) {
    auto* button = new QPushButton;
    button->setFixedWidth(width);
    set_button_role(button, role);
    return button;
}

}  // namespace

CacheDbTab::CacheDbTab(CatalogueDialogs& dialogs, std::function<std::string()> ui_lang, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), ui_lang_(std::move(ui_lang)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = new QLabel;
    set_font(title_, 15, true);
    description_ = wrapped_label(11, colors::hint);
    memory_only_ = wrapped_label(11, colors::highlight);
    memory_only_->hide();
    list_ = new QScrollArea;
    list_->setWidgetResizable(true);
    list_->setMinimumHeight(kCacheListHeight);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidget(new QWidget);

    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addWidget(build_search_row());
    layout->addWidget(memory_only_);
    layout->addWidget(list_, 1);
    // Runs before any store is set, so only the texts are filled; the search inside returns at
    // once.
    _update_cache_db_ui(ui_lang_());
}

QWidget* CacheDbTab::build_search_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    search_caption_ = new QLabel;
    search_entry_ = new QLineEdit;
    search_entry_->setFixedWidth(kSearchEntryWidth);
    search_button_ = new QPushButton;
    search_button_->setFixedWidth(kSearchButtonWidth);
    clear_all_button_ = sized_button(kClearAllWidth, ButtonRole::destructive);
    count_ = new QLabel;
    // Keeps the default point size and only makes the count bold.
    set_font(count_, count_->font().pointSize(), true);
    set_text_color(count_, kCountColor);
    for (QWidget* w : std::initializer_list<QWidget*>{search_caption_, search_entry_, search_button_, clear_all_button_})
        layout->addWidget(w);
    layout->addStretch(1);
    layout->addWidget(count_);

    // The button and the Return key run the same search.
    connect(search_button_, &QPushButton::clicked, this, [this] { search_db_cache(); });
    connect(search_entry_, &QLineEdit::returnPressed, this, [this] { search_db_cache(); });
    connect(clear_all_button_, &QPushButton::clicked, this, [this] { clear_entire_cache(); });
    return row;
}

// Setting or replacing the store reloads the list at once; a null store leaves the previous list
// on screen.
void CacheDbTab::set_store(CacheDbStore* store) {
    store_ = store;
    search_db_cache();
}

// Reloading on every show picks up translations cached while the tab was hidden.
void CacheDbTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_db_cache();
}

void CacheDbTab::_update_cache_db_ui(const std::string& ui_lang) {
    title_->setText(text_of("lbl_cache_title", ui_lang));
    description_->setText(text_of("lbl_cache_desc", ui_lang));
    search_caption_->setText(text_of("lbl_cache_title", ui_lang) + " " + text_of("btn_cache_search", ui_lang) + ":");
    const QString search = button_text_of("btn_cache_search", ui_lang);
    const QString clear_all = button_text_of("btn_cache_clear_all", ui_lang);
    search_button_->setText(search);
    clear_all_button_->setText(clear_all);
    schedule_text_fit(search_button_, search, kSearchButtonWidth);
    schedule_text_fit(clear_all_button_, clear_all, kClearAllWidth);
    search_db_cache();
}

void CacheDbTab::search_db_cache() {
    if (!store_) return;
    const std::string lang = ui_lang_();
    CacheDbPage page;
    try {
        // The entered text is trimmed first; at most MAX_ROWS rows come back, while page.total
        // counts every match.
        page = store_->search_cache(search_entry_->text().trimmed().toStdString(), MAX_ROWS);
    } catch (const std::exception& e) {
        report_failure("[Cache] Search failed", e);
        // On failure the previous list, count and memory-only note stay as they were.
        return;
    }
    show_memory_only_state();
    count_->setText(filled_text_of("lbl_cache_search_count", lang, {{"count", std::to_string(page.total)}}));

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // rows_ and list_note_ are reset together with the body they point into, so no index or
    // pointer from the old list survives the rebuild.
    rows_.clear();
    list_note_ = nullptr;
    if (page.rows.empty()) list_note_ = add_note(layout, "lbl_cache_empty_tip");
    for (const auto& [source, translated] : page.rows) add_row(layout, source, translated);
    // When matches exceed what was fetched, for example 250 matches against a limit of 200, the
    // list shows 200 rows, the count says 250, and this note follows.
    if (page.total > MAX_ROWS) list_note_ = add_note(layout, "lbl_cache_more_tip");
    layout->addStretch(1);
    // The old rows may be in the middle of their own click handler.
    if (QWidget* old = list_->takeWidget()) old->deleteLater();
    list_->setWidget(body);
}

void CacheDbTab::add_row(QVBoxLayout* layout, const std::string& source, const std::string& translated) {
    const std::string lang = ui_lang_();
    auto* line = new QWidget;
    auto* row_layout = new QHBoxLayout(line);
    row_layout->setContentsMargins(0, 0, 0, 0);
    Row row{source, new QLabel(QStringLiteral("EN: ") + QString::fromStdString(source)), new QLineEdit,
            sized_button(kRowButtonWidth, ButtonRole::accent), sized_button(kRowButtonWidth, ButtonRole::destructive)};
    row.label->setWordWrap(true);
    row.label->setFixedWidth(kSourceWrap);
    row.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so markup-like characters in a source show literally; Row keeps the source
    // string itself because edits and deletes address the entry by it, not by the label.
    row.label->setTextFormat(Qt::PlainText);
    row.translation->setFixedWidth(kTranslationWidth);
    row.translation->setText(QString::fromStdString(translated));
    row.modify->setText(button_text_of("btn_glossary_modify", lang));
    row.remove->setText(button_text_of("btn_glossary_delete", lang));
    for (QWidget* w : std::initializer_list<QWidget*>{row.label, row.translation, row.modify, row.remove})
        row_layout->addWidget(w);
    row_layout->addStretch(1);
    // The index is taken before the push, so it equals this row's position; it only stays
    // meaningful until the next rebuild, which is why the handlers check it against rows_.size().
    const std::size_t index = rows_.size();
    connect(row.modify, &QPushButton::clicked, this, [this, index] { update_cache_row(index); });
    connect(row.remove, &QPushButton::clicked, this, [this, index] { delete_cache_row(index); });
    rows_.push_back(row);
    layout->addWidget(line);
}

QLabel* CacheDbTab::add_note(QVBoxLayout* layout, const char* key) {
    // The key picks the style: the more-results note is wrapped and highlighted, any other note is
    // a plain label.
    const bool more = std::string_view(key) == "lbl_cache_more_tip";
    QLabel* note = more ? wrapped_label(11, colors::highlight, false, true) : new QLabel;
    note->setText(text_of(key, ui_lang_()));
    layout->addWidget(note);
    return note;
}

void CacheDbTab::show_memory_only_state() {
    // Read after each successful search, so the note follows the store's current state; an empty
    // error hides it.
    const std::string error = store_->cache_db_error();
    memory_only_->setVisible(!error.empty());
    if (!error.empty()) memory_only_->setText(filled_text_of("lbl_cache_memory_only", ui_lang_(), {{"error", error}}));
}

void CacheDbTab::update_cache_row(std::size_t row) {
    if (!store_ || row >= rows_.size()) return;
    // Surrounding whitespace is dropped, and a translation that is empty afterwards is refused
    // with a warning instead of saved.
    const QString translated = rows_[row].translation->text().trimmed();
    if (translated.isEmpty()) {
        dialogs_.show_warning("msg_cache_translation_empty_warning");
        return;
    }
    try {
        store_->update_cache_entry(rows_[row].source, translated.toStdString());
    } catch (const std::exception& e) {
        report_failure("[Cache] Update failed", e);
        return;
    }
    // The list is not rebuilt after an update, so the edited field stays as typed.
    dialogs_.show_info("msg_cache_update_success");
}

void CacheDbTab::delete_cache_row(std::size_t row) {
    if (!store_ || row >= rows_.size()) return;
    // Declining the confirmation leaves the entry and the list untouched.
    if (!dialogs_.ask_yes_no("msg_cache_delete_confirm", {}, "title_confirm_delete")) return;
    try {
        store_->delete_cache_entry(rows_[row].source);
    } catch (const std::exception& e) {
        report_failure("[Cache] Delete failed", e);
        return;
    }
    // Rebuilding after a delete renumbers the rows, so later clicks use the new indices.
    search_db_cache();
}

void CacheDbTab::clear_entire_cache() {
    if (!store_) return;
    if (!dialogs_.ask_yes_no("msg_cache_delete_all_confirm", {}, "title_confirm_delete_all")) return;
    try {
        store_->clear_all_cache();
    } catch (const std::exception& e) {
        report_failure("[Cache] Clearing the cache failed", e);
        return;
    }
    // The list is refreshed before the success message is shown.
    search_db_cache();
    dialogs_.show_info("msg_cache_delete_all_success");
}

// Called from the catch block, so the log line carries the trace.
void CacheDbTab::report_failure(const char* what, const std::exception& error) {
    // The log gets the context and trace, while the dialog shows only the exception's own message.
    log_exception(app_log(), what);
    dialogs_.show_error_text(error.what());
}

}  // namespace qvo
