// The cache tab on the real control center over a real cache file: what the user types is
// searched with the cache's LIKE rules and never changes the query, edits and deletions reach the file only after a yes, the list
// follows the language pair, and a cache without its file says so.

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "locale/locale_utils.h"
#include "translation/sqlite_db.h"
#include "translation/translation_cache.h"
#include "control/cache_db_store.h"
#include "ui/control_center/cache_db_tab.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

// What the application does for the tab, over a cache of the test's own.
struct CacheStore final : CacheDbStore {
    // Each call of the tab goes straight to the test's TranslationCache; a page pairs at most
    // limit entries with a count from a separate query, so the count can exceed the rows, as with
    // 130 matches and 100 rows below.
    explicit CacheStore(TranslationCache& cache) : cache(cache) {}
    CacheDbPage search_cache(std::string_view search, std::size_t limit) override {
        return {cache.get_cached_entries(search, limit), cache.count_cached_entries(search)};
    }
    void update_cache_entry(std::string_view source, const std::string& translated) override {
        cache.update_cache_entry(source, translated);
    }
    void delete_cache_entry(std::string_view source) override { cache.delete_cache_entry(source); }
    void clear_all_cache() override { cache.clear_all_cache(); }
    std::string cache_db_error() const override { return cache.db_error(); }

    // Held by reference: the fixture declares cache_ before store_, so the store is destroyed
    // first and never outlives the cache it points to.
    TranslationCache& cache;
};

// The cache, the store and the tab are each built on first use, so a test can fill or corrupt the
// database file before the tab first reads it.
class CacheTabTest : public ControlCenterTest {
protected:
    void SetUp() override {
        ControlCenterTest::SetUp();
        // English labels make the count text read "Search results: N" and match tr(..., "en").
        config.set("ui_lang", "en");
        // Changing the language pair in the window reaches the cache through update_languages; the
        // language-pair test depends on this.
        actions.pair_listener = [this](const std::string& s, const std::string& t) { cache().update_languages(s, t); };
    }

    TranslationCache& cache() {
        // The cache starts on the en to ko pair, so a save_cache_batch call without a pair
        // argument stores under ko.
        if (!cache_) cache_ = std::make_unique<TranslationCache>(db_file(), "en", "ko");
        return *cache_;
    }
    std::string db_file() const { return (data / "translation_cache.db").string(); }

    CacheDbTab& tab() {
        // The store is installed on the window only once; later calls return the same tab.
        if (!store_) {
            store_ = std::make_unique<CacheStore>(cache());
            window().set_cache_db_store(store_.get());
        }
        return *window().cache_tab();
    }

    void search_for(const QString& text) {
        tab().search_entry()->setText(text);
        tab().search_button()->click();
    }

    // Sources as the rows hold them, which is the stored lower-case form, so expectations are
    // written in lower case.
    std::vector<std::string> listed() {
        std::vector<std::string> sources;
        for (const auto& row : tab().rows()) sources.push_back(row.source);
        return sources;
    }

    std::string count_text() { return tab().count_label()->text().toStdString(); }

    // A connection of its own reads the file directly, so a check sees what reached disk rather
    // than what the cache keeps; the first column of each row is collected as text.
    std::vector<std::string> stored(const std::string& query) {
        SqliteConnection db(db_file(), 1000);
        SqliteStatement s = db.prepare(query);
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.column_text(0));
        return out;
    }

    // Counts the messages of one kind that the fixture recorded in shown.
    int shown_kind(const std::string& kind) {
        return static_cast<int>(std::count_if(shown->begin(), shown->end(), [&](const Shown& s) { return s.kind == kind; }));
    }

    TempDir data;

private:
    std::unique_ptr<TranslationCache> cache_;
    std::unique_ptr<CacheStore> store_;
};

TEST_F(CacheTabTest, TypedTextIsSearchedWithTheCachesLikeRulesWhateverItHolds) {
    // Sources are saved in mixed case; the expected lists show them folded to lower case.
    cache().save_cache_batch({{"100 gold", "100 골드"}, {"100% done", "완료"}, {"a_b", "밑줄"}, {"axb", "엑스"},
                              {"Quote's \"here\" now", "따옴표"}, {"C:\\temp", "경로"}, {"Café", "카페"},
                              {"Start Game", "게임 시작"}});
    struct Case {
        QString typed;
        std::vector<std::string> expected;
    };
    // "_" matches any single character, so it lists all eight rows; "게임" finds "start game"
    // through its translation; the quote-laden last case finds nothing and raises no error.
    const Case cases[] = {
        {"100%", {"100 gold", "100% done"}},  // "%" and "_" are wildcards of the search
        {"a_b", {"a_b", "axb"}},
        {"_", {"100 gold", "100% done", "a_b", "axb", "c:\\temp", "café", "quote's \"here\" now", "start game"}},
        {"'s \"", {"quote's \"here\" now"}},
        {"\\", {"c:\\temp"}},
        {"  CAFÉ  ", {}},  // trimmed; LIKE folds ASCII letters only
        {"café", {"café"}},
        {"게임", {"start game"}},
        {"' OR 1=1 --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        search_for(c.typed);
        std::vector<std::string> shown = listed();
        std::sort(shown.begin(), shown.end());  // rows saved at once share their time
        EXPECT_EQ(shown, c.expected);
        // The label gives the total number of matches, here equal to the rows because every case
        // stays under the row cap.
        EXPECT_EQ(count_text(), "Search results: " + std::to_string(c.expected.size()));
    }
    // None of the nine searches produced an error message.
    EXPECT_EQ(shown_kind("error"), 0);

    search_for("Start");
    ASSERT_EQ(tab().rows().size(), 1u);
    EXPECT_EQ(tab().rows()[0].label->text(), "EN: start game");  // the stored matching form
    EXPECT_EQ(tab().rows()[0].translation->text(), "게임 시작");
}

TEST_F(CacheTabTest, MoreThanAHundredShowsTheNewestHundredTheFullCountAndTheNote) {
    std::vector<CachePair> many;
    for (int i = 0; i < 130; ++i) many.push_back({"line " + std::to_string(1000 + i), "줄"});
    cache().save_cache_batch(many);
    {
        SqliteConnection db(db_file(), 1000);
        db.exec("UPDATE translations SET updated_at = '2020-01-01 00:' || substr(source, 7, 2) || ':' || substr(source, 9, 2)");
    }
    // An empty search matches all 130 rows, but only MAX_ROWS are listed, newest first; the 30
    // oldest, 1000 to 1029, are left out.
    search_for("");
    EXPECT_EQ(count_text(), "Search results: 130");
    ASSERT_EQ(tab().rows().size(), CacheDbTab::MAX_ROWS);
    EXPECT_EQ(tab().rows().front().source, "line 1129");
    EXPECT_EQ(tab().rows().back().source, "line 1030");
    ASSERT_NE(tab().list_note(), nullptr);
    EXPECT_EQ(tab().list_note()->text().toStdString(), tr("lbl_cache_more_tip", "en"));

    search_for("line 100");
    EXPECT_EQ(tab().rows().size(), 10u);
    EXPECT_EQ(tab().list_note(), nullptr);

    // With no match, the note switches to the empty-list tip.
    search_for("nothing like it");
    EXPECT_TRUE(tab().rows().empty());
    ASSERT_NE(tab().list_note(), nullptr);
    EXPECT_EQ(tab().list_note()->text().toStdString(), tr("lbl_cache_empty_tip", "en"));
}

TEST_F(CacheTabTest, ModifyStoresTheTrimmedTextAndRefusesABlankOne) {
    cache().save_cache_batch({{"Hello", "안녕"}});
    search_for("");
    ASSERT_EQ(tab().rows().size(), 1u);

    // A translation of spaces only is refused with a warning and the file keeps the old text.
    tab().rows()[0].translation->setText("   ");
    tab().rows()[0].modify->click();
    EXPECT_EQ(shown->back().kind, "warning");
    EXPECT_EQ(shown->back().text, tr("msg_cache_translation_empty_warning", "en"));
    EXPECT_EQ(stored("SELECT translated FROM translations"), std::vector<std::string>{"안녕"});

    tab().rows()[0].translation->setText("  안녕하세요 ");
    tab().rows()[0].modify->click();
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().text, tr("msg_cache_update_success", "en"));
    EXPECT_EQ(stored("SELECT translated FROM translations"), std::vector<std::string>{"안녕하세요"});
    // A lookup in another case finds the entry, showing the cache matches this source without
    // regard to ASCII case.
    EXPECT_EQ(cache().get_cache("HELLO"), "안녕하세요");
}

TEST_F(CacheTabTest, DeleteAndClearAllActOnlyAfterYes) {
    cache().save_cache_batch({{"Keep", "유지"}, {"Drop", "삭제"}});
    // This entry is stored under the en to ja pair, so the ko list leaves it out, yet clearing all
    // removes it too.
    cache().save_cache_batch({{"Other pair", "他"}}, {"en", "ja"});
    search_for("");
    ASSERT_EQ(tab().rows().size(), 2u);
    // Rows saved in the same second have no fixed order, so the index of "drop" is looked up.
    const std::size_t drop = tab().rows()[0].source == "drop" ? 0 : 1;

    // With every confirmation declined, the titles show that each question was asked, and the list
    // and file stay unchanged.
    answer_questions(false);
    tab().rows()[drop].remove->click();
    EXPECT_EQ(shown->back().title, tr("title_confirm_delete", "en"));
    EXPECT_EQ(listed().size(), 2u);
    tab().clear_all_button()->click();
    EXPECT_EQ(shown->back().title, tr("title_confirm_delete_all", "en"));
    EXPECT_EQ(stored("SELECT count(*) FROM translations"), std::vector<std::string>{"3"});

    answer_questions(true);
    tab().rows()[drop].remove->click();
    // After a yes, the row leaves both the list and the file.
    EXPECT_EQ(listed(), std::vector<std::string>{"keep"});
    EXPECT_EQ(stored("SELECT source FROM translations WHERE target_lang = 'ko'"), std::vector<std::string>{"keep"});
    QApplication::processEvents();  // the old rows go once their click has returned

    tab().clear_all_button()->click();
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().text, tr("msg_cache_delete_all_success", "en"));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(stored("SELECT count(*) FROM translations"), std::vector<std::string>{"0"});  // every pair
    EXPECT_EQ(shown_kind("error"), 0);
}

TEST_F(CacheTabTest, TheListFollowsTheLanguagePair) {
    cache().save_cache_batch({{"Hello", "안녕"}});
    cache().save_cache_batch({{"Hello", "こんにちは"}, {"Bye", "さようなら"}}, {"en", "ja"});
    // Building the tab lists the en to ko entries.
    tab();
    EXPECT_EQ(listed(), std::vector<std::string>{"hello"});

    // Picking Japanese by its English display name switches the cache's pair through
    // pair_listener, and the list reloads with the two en to ja entries.
    window().on_target_lang_changed(QString::fromStdString(get_lang_display("ja", "en")));
    EXPECT_EQ(count_text(), "Search results: 2");
    ASSERT_EQ(tab().rows().size(), 2u);
    for (const auto& row : tab().rows()) EXPECT_NE(row.translation->text(), "안녕");
}

// Translations made while the user looked elsewhere are listed when the tab comes into view,
// under the search the user typed.
TEST_F(CacheTabTest, ShowingTheTabAgainListsWhatWasTranslatedSince) {
    cache().save_cache_batch({{"Hello", "안녕"}});
    tab();
    window().show();
    window().tabview()->set("cache_db");
    search_for("o");
    EXPECT_EQ(listed(), std::vector<std::string>{"hello"});
    window().tabview()->set("dashboard");
    // These are saved while another tab is in view.
    cache().save_cache_batch({{"Gold", "금"}, {"Sword", "검"}});
    // Coming back repeats the search "o", which "gold", "hello" and "sword" all contain.
    window().tabview()->set("cache_db");
    std::vector<std::string> now = listed();
    std::sort(now.begin(), now.end());  // saved within one second: their order is the database's
    EXPECT_EQ(now, (std::vector<std::string>{"gold", "hello", "sword"}));
    EXPECT_EQ(tab().search_entry()->text(), "o");
}

TEST_F(CacheTabTest, RelabellingFollowsTheUiLanguageAndKeepsTheResults) {
    cache().save_cache_batch({{"Hello", "안녕"}});
    tab();
    window().on_ui_lang_changed(QString::fromStdString(get_lang_display("ja", "en")));
    EXPECT_EQ(tab().search_button()->text().toStdString(), tr("btn_cache_search", "ja"));
    EXPECT_EQ(tab().clear_all_button()->text().toStdString(), tr("btn_cache_clear_all", "ja"));
    EXPECT_EQ(tab().search_entry()->placeholderText().toStdString(), tr("placeholder_cache_search", "ja"));
    // The relabelling keeps the one listed row.
    ASSERT_EQ(tab().rows().size(), 1u);
    EXPECT_EQ(tab().rows()[0].modify->text().toStdString(), tr("btn_glossary_modify", "ja"));
}

TEST_F(CacheTabTest, ACacheWithoutItsFileSaysSoAndStillListsThisRunsEntries) {
    // A file that is not a database leaves the cache with its entries in memory only.
    write_file(db_file(), "not a database\n");
    cache().save_cache_batch({{"Hello", "안녕"}});
    tab();
    // The note is visible and quotes the cache's own error text.
    EXPECT_FALSE(tab().memory_only_note()->isHidden());
    EXPECT_NE(tab().memory_only_note()->text().toStdString().find(cache().db_error()), std::string::npos);
    EXPECT_EQ(listed(), std::vector<std::string>{"hello"});
    // The in-memory list is still filtered: "100%" finds nothing in "hello".
    search_for("100%");
    EXPECT_TRUE(listed().empty());
}

TEST_F(CacheTabTest, ADatabaseFailureIsReportedAndTheListStaysAsItWas) {
    cache().save_cache_batch({{"Hello", "안녕"}});
    search_for("");
    // With a working file, the memory-only note stays hidden.
    EXPECT_TRUE(tab().memory_only_note()->isHidden());
    {
        SqliteConnection db(db_file(), 1000);
        // The table is dropped beneath the open cache, so its next query fails.
        db.exec("DROP TABLE translations");
    }
    // The failed search shows an error and keeps the row listed before it.
    search_for("hel");
    EXPECT_EQ(shown->back().kind, "error");
    EXPECT_EQ(listed(), std::vector<std::string>{"hello"});
    // A confirmed clear-all fails as well and shows its own error.
    answer_questions(true);
    tab().clear_all_button()->click();
    EXPECT_EQ(shown->back().kind, "error");
    // Both failures reach the log under the [Cache] tag.
    EXPECT_GE(count_log_lines("app.log", "[Cache]"), 2);
}

}  // namespace
}  // namespace qvo::test
