#pragma once
// The control center's "Cache Database" tab: search the current language pair's cached
// translations, correct one, delete one, or empty the whole cache. The data stays in the
// application's cache (CacheDbStore); this tab only shows it. A failed cache operation is
// logged and reported in an error box, and the list stays as it was.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qvo {

class CacheDbStore;
class CatalogueDialogs;

class CacheDbTab : public QWidget {
public:
    static constexpr std::size_t MAX_ROWS = 100;

    struct Row {
        std::string source;  // the stored source (matching form)
        QLabel* label;
        QLineEdit* translation;
        QPushButton* modify;
        QPushButton* remove;
    };

    CacheDbTab(CatalogueDialogs& dialogs, std::function<std::string()> ui_lang, QWidget* parent = nullptr);

    // Null shows nothing; a store is searched at once.
    void set_store(CacheDbStore* store);

    void search_db_cache();
    void update_cache_row(std::size_t row);
    void delete_cache_row(std::size_t row);
    void clear_entire_cache();
    void _update_cache_db_ui(const std::string& ui_lang);

    QLineEdit* search_entry() const { return search_entry_; }
    QPushButton* search_button() const { return search_button_; }
    QPushButton* clear_all_button() const { return clear_all_button_; }
    QLabel* count_label() const { return count_; }
    // Shown while the cache runs from memory only; hidden otherwise.
    QLabel* memory_only_note() const { return memory_only_; }
    // The empty tip or the "more than 100" note, when the list shows one.
    QLabel* list_note() const { return list_note_; }
    const std::vector<Row>& rows() const { return rows_; }

protected:
    // The cache grows while the user looks elsewhere: coming into view lists it as it is now.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_search_row();
    void add_row(QVBoxLayout* layout, const std::string& source, const std::string& translated);
    QLabel* add_note(QVBoxLayout* layout, const char* key);
    void show_memory_only_state();
    void report_failure(const char* what, const std::exception& error);

    CatalogueDialogs& dialogs_;
    std::function<std::string()> ui_lang_;
    CacheDbStore* store_ = nullptr;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* search_caption_ = nullptr;
    QLineEdit* search_entry_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QPushButton* clear_all_button_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* memory_only_ = nullptr;
    QScrollArea* list_ = nullptr;
    QLabel* list_note_ = nullptr;
    std::vector<Row> rows_;
};

}  // namespace qvo
