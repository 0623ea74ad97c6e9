/*
 * Tests the glossary tab with an English UI: adding, replacing and deleting entries, clicking list
 * lines, importing and exporting CSV files, and following the UI language or a profile. Each
 * change is checked in three places, using the configuration, the saved file and the last glossary
 * handed to FakeActions. The fixture's RecordingPresenter logs the message dialogs. A
 * QueuedChooser answers the file dialogs from a queue that tests fill with chosen paths.
 */
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "core/glossary_csv.h"
#include "locale/locale_utils.h"
#include "ui/control_center/file_chooser.h"
#include "ui/control_center/glossary_tab.h"
#include "ui/control_center/left_tabview.h"
#include "ui/control_center/fixture.h"

namespace qvo::test {
namespace {

// Exported files start with these bytes, and imports accept them in front of the header.
const std::string kBom = "\xEF\xBB\xBF";

// Answers file dialogs from a queue (an empty answer is a cancel) and records what was asked.
struct QueuedChooser final : FileChooser {
    struct Asked {
        QString kind, title, suffix;
        QStringList filters;
    };
    // Shared with the test fixture, which keeps reading and filling them after the chooser is
    // moved into the tab.
    std::shared_ptr<std::deque<QString>> answers = std::make_shared<std::deque<QString>>();
    std::shared_ptr<std::vector<Asked>> asked = std::make_shared<std::vector<Asked>>();

    QString open_file(const QString& title, const QStringList& filters, const QString&) override {
        asked->push_back({"open", title, {}, filters});
        return next();
    }
    QString save_file(const QString& title, const QString& suffix, const QStringList& filters) override {
        asked->push_back({"save", title, suffix, filters});
        return next();
    }
    // When the queue is empty it returns an empty QString, which the tab treats as a cancelled
    // dialog.
    QString next() {
        if (answers->empty()) return {};
        QString answer = answers->front();
        answers->pop_front();
        return answer;
    }
};

// Builds an object in the given order; expectations compare dump() text, so they also check key
// order as the Json type keeps it.
Json ordered(std::initializer_list<std::pair<std::string, std::string>> entries) {
    Json g = Json::object();
    for (const auto& [source, target] : entries) g[source] = target;
    return g;
}

class GlossaryTabTest : public ControlCenterTest {
protected:
    void SetUp() override {
        ControlCenterTest::SetUp();
        // Set before window() builds the window, so the tab starts in English and dialog texts
        // match English literals.
        config.set("ui_lang", "en");
    }

    // The chooser is installed on the first call only; answers and asked stay null until then, so
    // tests call tab() before queueing answers.
    GlossaryTab& tab() {
        GlossaryTab* t = window().glossary_tab();
        if (!chooser_installed_) {
            auto chooser = std::make_unique<QueuedChooser>();
            answers = chooser->answers;
            asked = chooser->asked;
            t->set_file_chooser(std::move(chooser));
            chooser_installed_ = true;
        }
        return *t;
    }

    void add(const QString& source, const QString& target) {
        tab().source_entry()->setText(source);
        tab().target_entry()->setText(target);
        tab().add_button()->click();
    }

    void choose(const std::filesystem::path& file) { answers->push_back(QString::fromStdString(file.string())); }

    // Imports `bytes` as a chosen file.
    void import_bytes(const std::string& bytes) {
        write_file(files / "in.csv", bytes);
        choose(files / "in.csv");
        tab().import_button()->click();
    }

    QStringList list_lines() {
        // Blank lines are dropped. A filled list then reads as a header, a rule and one line per
        // entry, and an empty glossary reads as a single tip line.
        return tab().list()->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    // The glossary as the configuration, the file and the engine's last hand-over have it.
    void expect_glossary(const Json& expected) {
        EXPECT_EQ(config.get("glossary").dump(), expected.dump());
        EXPECT_EQ(file_config()["glossary"].dump(), expected.dump());
        // Asserts that at least one hand-over happened before reading the last one.
        ASSERT_FALSE(actions.glossaries.empty());
        EXPECT_EQ(actions.glossaries.back().dump(), expected.dump());
    }

    std::size_t engine_calls() const { return actions.glossaries.size(); }

    TempDir files;
    std::shared_ptr<std::deque<QString>> answers;
    std::shared_ptr<std::vector<QueuedChooser::Asked>> asked;

private:
    bool chooser_installed_ = false;
};

TEST_F(GlossaryTabTest, AddReplaceAndDeleteReachConfigFileEngineAndList) {
    GlossaryTab& t = tab();
    EXPECT_EQ(list_lines(), QStringList{"The glossary is empty. Please add a word."});

    // Both fields are trimmed; adding HP again replaces its value where it stands, ahead of MP, so
    // three adds make three hand-overs.
    add("  HP ", " 체력 ");
    add("MP", "마나");
    add("HP", "생명력");  // replaced in its place
    expect_glossary(ordered({{"HP", "생명력"}, {"MP", "마나"}}));
    EXPECT_EQ(engine_calls(), 3u);
    EXPECT_TRUE(t.source_entry()->text().isEmpty());
    EXPECT_TRUE(t.target_entry()->text().isEmpty());
    ASSERT_EQ(list_lines().size(), 4);
    // The source column is padded to 30 characters: "HP" plus 28 spaces, then " | " and the
    // target.
    EXPECT_TRUE(list_lines()[2].startsWith("HP" + QString(28, ' ') + " | 생명력"));
    ASSERT_EQ(shown->size(), 3u);
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().title, "Success");
    EXPECT_EQ(shown->back().text, "Successfully added to glossary.");

    // Deleting trims the term too, so " HP " removes HP.
    t.delete_entry()->setText(" HP ");
    t.delete_button()->click();
    expect_glossary(ordered({{"MP", "마나"}}));
    EXPECT_TRUE(t.delete_entry()->text().isEmpty());
    EXPECT_EQ(shown->back().text, "Successfully deleted.");
    EXPECT_EQ(list_lines().size(), 3);

    // Incomplete input and unknown terms change nothing and say nothing.
    const std::size_t messages = shown->size();
    add("Sword", "  ");
    add("", "검");
    t.delete_entry()->setText("Sword");
    t.delete_button()->click();
    EXPECT_EQ(t.delete_entry()->text(), "Sword");
    EXPECT_EQ(shown->size(), messages);
    EXPECT_EQ(engine_calls(), 4u);
    expect_glossary(ordered({{"MP", "마나"}}));
}

TEST_F(GlossaryTabTest, ClickingAnEntryLineCopiesItIntoTheFieldsAndOtherLinesDoNothing) {
    Json glossary = ordered({{"HP", "체력"}, {"A very long source term of many words", "긴 용어"}});
    // A non-string value, as a hand edit might leave, has to show as its text "5".
    glossary["Level"] = 5;  // edited by hand
    config.set("glossary", glossary);
    GlossaryTab& t = tab();
    window().show();
    window().tabview()->set("glossary");
    QApplication::processEvents();

    // Only a release event is sent, at the centre of the line's cursor rectangle shifted 5 pixels
    // right, so the tab must react on release.
    auto click_line = [&](int number) {
        QTextCursor cursor(t.list()->document()->findBlockByNumber(number));
        const QPointF at = t.list()->cursorRect(cursor).center() + QPointF(5, 0);
        QMouseEvent release(QEvent::MouseButtonRelease, at, t.list()->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(t.list()->viewport(), &release);
    };
    for (int line : {0, 1}) {  // header and rule
        click_line(line);
        EXPECT_TRUE(t.source_entry()->text().isEmpty()) << line;
        EXPECT_TRUE(t.delete_entry()->text().isEmpty()) << line;
    }
    t.target_entry()->setText("typed");
    // Clicking fills the source and delete fields and overwrites the typed target.
    click_line(3);
    EXPECT_EQ(t.source_entry()->text(), "A very long source term of many words");
    EXPECT_EQ(t.delete_entry()->text(), "A very long source term of many words");
    EXPECT_EQ(t.target_entry()->text(), "긴 용어");
    click_line(4);
    EXPECT_EQ(t.target_entry()->text(), "5");
    click_line(2);
    EXPECT_EQ(t.source_entry()->text(), "HP");
    EXPECT_EQ(t.target_entry()->text(), "체력");
    // Clicking only fills fields; nothing is handed to the engine.
    EXPECT_EQ(engine_calls(), 0u);
}

TEST_F(GlossaryTabTest, ImportMergesAFileInPlaceAndCountsItsDistinctTerms) {
    config.set("glossary", ordered({{"HP", "체력"}, {"MP", "마나"}}));
    tab();
    // The empty answer cancels, and the cancel shows no dialog.
    answers->push_back({});  // cancelled
    tab().import_button()->click();
    EXPECT_TRUE(shown->empty());

    // The header row and the "original,mapped" row are not added. Sword appears twice and the
    // later value wins; HP is replaced in place. Sword and HP are the two distinct terms counted
    // in the message.
    import_bytes(kBom + "Original (영어),Mapped (한글)\r\nSword,검\r\nHP,생명력\r\noriginal,mapped\r\nSword,장검\r\n");
    expect_glossary(ordered({{"HP", "생명력"}, {"MP", "마나"}, {"Sword", "장검"}}));
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().kind, "info");
    EXPECT_EQ(shown->back().text, "2 glossary entries have been successfully merged.");
    // Header, rule and three entries.
    EXPECT_EQ(list_lines().size(), 5);

    // Two opens in all: the cancelled one and this one.
    ASSERT_EQ(asked->size(), 2u);
    EXPECT_EQ(asked->back().kind, "open");
    // With the UI in English the open dialog still carries these literal titles and filters.
    EXPECT_EQ(asked->back().title, "용어 사전 불러오기 (.csv)");
    EXPECT_EQ(asked->back().filters, (QStringList{"CSV 파일 (*.csv)", "모든 파일 (*.*)"}));
}

TEST_F(GlossaryTabTest, BadFilesAreReportedAndLeaveTheGlossaryAsItWas) {
    const Json before = ordered({{"HP", "체력"}});
    config.set("glossary", before);
    tab();
    write_file(files / "huge.csv", "h,h\n");
    // Grows the file to 50 * 1024 * 1024 = 52428800 bytes without writing that much data.
    std::filesystem::resize_file(files / "huge.csv", 50u * 1024u * 1024u);

    struct Case {
        const char* name;
        std::string bytes;  // written to in.csv unless `file` is set
        std::filesystem::path file;
        std::string reason;
    };
    // Each bad input must give exactly one error dialog, with the fixed prefix and a reason
    // containing the given words.
    const std::vector<Case> errors = {
        {"invalid UTF-8", "h,h\nA,\xff\xfe\n", {}, "not UTF-8"},
        {"unbalanced quote", "h,h\n\"A,1\nB,2\n", {}, "not closed"},
        {"missing file", {}, files / "missing.csv", "cannot open"},
        {"a folder", {}, files.path(), "cannot read"},
        {"50 MB", {}, files / "huge.csv", "larger than"},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(c.name);
        shown->clear();
        if (c.file.empty()) {
            import_bytes(c.bytes);
        } else {
            choose(c.file);
            tab().import_button()->click();
        }
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->back().kind, "error");
        EXPECT_EQ(shown->back().title, "Error");
        EXPECT_EQ(shown->back().text.rfind("An error occurred while importing the CSV file:\n", 0), 0u);
        EXPECT_NE(shown->back().text.find(c.reason), std::string::npos) << shown->back().text;
    }
    // An empty file, a header alone, and a header whose rows all lack a source or a target each
    // give the no-data warning instead of an error.
    for (const std::string& nothing : {std::string(), kBom + "h,h\r\n", std::string("h,h\nA\nB\nC,\n, D\n")}) {
        shown->clear();
        import_bytes(nothing);
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->back().kind, "warning");
        EXPECT_EQ(shown->back().title, "Import Warning");
        EXPECT_EQ(shown->back().text, "There is no valid glossary data to import.");
    }
    // None of these imports reached the engine or changed the configuration.
    EXPECT_EQ(engine_calls(), 0u);
    EXPECT_EQ(config.get("glossary").dump(), before.dump());
}

TEST_F(GlossaryTabTest, ExportWritesTheGlossaryAndReportsFailures) {
    // An empty glossary warns before any file dialog is opened.
    tab().export_button()->click();
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->back().kind, "warning");
    EXPECT_EQ(shown->back().title, "Export Warning");
    EXPECT_EQ(shown->back().text, "The glossary data to export is empty.");
    EXPECT_TRUE(asked->empty());

    // A comma, quotes and a newline test the CSV quoting on export.
    add("a, \"b\"", "가\n나");
    shown->clear();
    answers->push_back({});  // cancelled
    tab().export_button()->click();
    EXPECT_TRUE(shown->empty());
    ASSERT_EQ(asked->size(), 1u);
    EXPECT_EQ(asked->back().kind, "save");
    EXPECT_EQ(asked->back().title, "용어 사전 내보내기 (.csv)");
    EXPECT_EQ(asked->back().suffix, "csv");

    const auto target = files / "out.csv";
    write_file(target, "old");
    choose(target);
    tab().export_button()->click();
    // The existing "old" content is replaced. Fields holding commas, quotes or newlines are
    // quoted, inner quotes are doubled, and rows end in CRLF while the embedded newline stays as
    // is.
    EXPECT_EQ(read_file(target), kBom + "Original (영어),Mapped (한글)\r\n\"a, \"\"b\"\"\",\"가\n나\"\r\n");
    EXPECT_EQ(shown->back().text, "Glossary has been successfully saved to a CSV file.");

    choose(files / "no such folder" / "out.csv");
    tab().export_button()->click();
    EXPECT_EQ(shown->back().kind, "error");
    EXPECT_EQ(shown->back().text.rfind("An error occurred while exporting to the CSV file:\n", 0), 0u);
    // A failed export must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(files / "no such folder"));

    // What was exported imports back to the same glossary.
    const Json exported = config.get("glossary");
    config.set("glossary", Json::object());
    choose(target);
    // Importing into an empty glossary must give back exactly what was exported, quoting included.
    tab().import_button()->click();
    EXPECT_EQ(config.get("glossary").dump(), exported.dump());
}

TEST_F(GlossaryTabTest, TextsFollowTheUiLanguageAndTheListFollowsAProfile) {
    GlossaryTab& t = tab();
    for (const char* lang : {"ja", "th", "ko"}) {
        SCOPED_TRACE(lang);
        config.set("ui_lang", lang);
        // Reads ui_lang from the configuration, so the config is set first.
        window().update_ui_language();
        const auto text = [&](const char* key) { return QString::fromStdString(tr(key, lang)); };
        EXPECT_EQ(t.title()->text(), text("lbl_glossary_title"));
        EXPECT_EQ(t.source_label()->text(), text("lbl_glossary_src_word"));
        EXPECT_EQ(t.delete_label()->text(), text("lbl_glossary_src_word"));
        EXPECT_EQ(t.target_label()->text(), text("lbl_glossary_tgt_word"));
        EXPECT_EQ(t.add_button()->text(), text("btn_glossary_add"));
        EXPECT_EQ(t.delete_button()->text(), text("btn_glossary_delete"));
        EXPECT_EQ(t.import_button()->text(), text("btn_glossary_import"));
        EXPECT_EQ(t.export_button()->text(), text("btn_glossary_export"));
        EXPECT_EQ(t.source_entry()->placeholderText(), text("placeholder_glossary_src"));
        EXPECT_EQ(t.target_entry()->placeholderText(), text("placeholder_glossary_tgt"));
        EXPECT_EQ(t.delete_entry()->placeholderText(), text("placeholder_glossary_src"));
        EXPECT_EQ(list_lines(), QStringList{text("glossary_empty_tip")});
    }

    // A profile replaces the whole configuration; the list shows its glossary.
    config.set("glossary", ordered({{"HP", "체력"}}));
    // The list redraws from the configuration; the header is Korean because the loop ended on
    // "ko".
    window().sync_cfg_to_ui();
    ASSERT_EQ(list_lines().size(), 3);
    EXPECT_TRUE(list_lines()[0].startsWith(QString::fromStdString(tr("hdr_glossary_source", "ko"))));
}

}  // namespace
}  // namespace qvo::test
