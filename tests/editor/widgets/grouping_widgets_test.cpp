/*
 * Tests the grouping context menu and the grouping report dialog. Each menu test builds the menu
 * from a language, a selection state and six callbacks, then reads its actions back as label and
 * enabled pairs. The expected labels show that Korean is bilingual and other languages fall back
 * to English. Enablement depends on the number of selected blocks and on whether a callback is
 * present. The dialog test checks its texts, its fixed size, its modality and the colour of each
 * report style.
 */
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "support/qt_app.h"

#include "editor/widgets/grouping_menu.h"
#include "editor/widgets/grouping_report_dialog.h"

namespace qvo {
namespace {

class GroupingWidgetsTest : public ::testing::Test {
protected:
    // Creates the shared application once, before any widget in the suite is built.
    static void SetUpTestSuite() {
        qvo::test::qt_app();
    }
};

struct Entry {
    std::string label;  // empty for the separator
    bool enabled;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const QMenu& menu) {
    std::vector<Entry> out;
    for (QAction* action : menu.actions()) {
        out.push_back({action->isSeparator() ? "" : action->text().toStdString(), action->isEnabled()});
    }
    return out;
}

// The callbacks are ordered merge, keep separate, unmerge, show reason, save profile, clear
// selection.
GroupingMenuCallbacks every_command() {
    const auto none = [] {};
    return {none, none, none, none, none, none};
}

// Merge and Keep Separate need at least two blocks (off at 1, on at 3). Unmerge needs at least
// one. Show Grouping Reason needs exactly one. Save Profile and Clear Selection are always on.
TEST_F(GroupingWidgetsTest, MenuLabelsAndEnablementPerLanguage) {
    QWidget parent;
    struct Case {
        const char* lang;
        int selected_blocks;
        std::vector<Entry> expected;
    } cases[] = {
        {"ko", 1,
         {{"묶기 (Merge)", false},
          {"분리 유지 (Keep Separate)", false},
          {"현재 그룹 해제 (Unmerge)", true},
          {"그룹화 판정 사유 보기 (Show Grouping Reason)", true},
          {"", true},
          {"프로필 저장 (Save Profile)", true},
          {"선택 취소 (Cancel)", true}}},
        {"en", 0,
         {{"Merge", false},
          {"Keep Separate", false},
          {"Unmerge Group", false},
          {"Show Grouping Reason", false},
          {"", true},
          {"Save Profile", true},
          {"Clear Selection", true}}},
        {"ja", 3,
         {{"Merge", true},
          {"Keep Separate", true},
          {"Unmerge Group", true},
          {"Show Grouping Reason", false},
          {"", true},
          {"Save Profile", true},
          {"Clear Selection", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // The menu is owned by `parent`, so it is freed when `parent` is destroyed.
        QMenu* menu = make_grouping_menu(&parent, c.lang, grouping_menu_state(c.selected_blocks), every_command());
        EXPECT_EQ(entries(*menu), c.expected);
        EXPECT_FALSE(menu->isTearOffEnabled());
        EXPECT_EQ(menu->parent(), &parent);
    }
    GroupingMenuCallbacks without_profiles = every_command();
    // An empty save callback disables Save Profile even though two blocks are selected.
    without_profiles.save_profile = {};
    QMenu* menu = make_grouping_menu(&parent, "en", grouping_menu_state(2), without_profiles);
    EXPECT_EQ(entries(*menu)[5], (Entry{"Save Profile", false}));
}

// With two blocks selected, Show Grouping Reason is disabled, so triggering every action leaves it
// out of the calls.
TEST_F(GroupingWidgetsTest, MenuEntriesCallTheirCommands) {
    QWidget parent;
    std::vector<std::string> called;
    // Each callback appends its name to `called`, which is captured by reference.
    auto record = [&](const char* name) { return [&called, name] { called.push_back(name); }; };
    GroupingMenuCallbacks callbacks{record("merge"),        record("keep_separate"), record("unmerge"),
                                    record("show_reason"),  record("save_profile"),  record("clear_selection")};
    QMenu* menu = make_grouping_menu(&parent, "en", grouping_menu_state(2), callbacks);
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) action->trigger();
    }
    // A disabled entry does not fire.
    EXPECT_EQ(called, (std::vector<std::string>{"merge", "keep_separate", "unmerge", "save_profile", "clear_selection"}));

    // Merge is enabled with two blocks, so triggering it reaches the empty callback, which must be
    // skipped.
    QMenu* without_callbacks = make_grouping_menu(&parent, "en", grouping_menu_state(2), {});
    without_callbacks->actions().front()->trigger();  // must not throw bad_function_call
}

// Returns the foreground colour of the first fragment in the first block whose text matches
// exactly. If no block matches, the test is failed and a default colour returned.
QColor colour_of_line(const QTextEdit& area, const QString& text) {
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == text) return block.begin().fragment().charFormat().foreground().color();
    }
    ADD_FAILURE() << "no line " << text.toStdString();
    return {};
}

// Report lines are joined with newlines in order. Fail lines are red, pass lines green and info
// lines orange. The heading prefixes the number with B, and the dialog is modal at 620 x 520.
TEST_F(GroupingWidgetsTest, ReportDialogTextsAndColours) {
    const std::vector<ReportLine> lines = {{"▶ [기본 정보 (Block Info)]", ReportStyle::header},
                                           {" - ID: B7", ReportStyle::plain},
                                           {"passed test", ReportStyle::pass},
                                           {"failed test", ReportStyle::fail},
                                           {"pair", ReportStyle::info}};
    GroupingReportDialog ko(nullptr, "ko", 7, lines);
    EXPECT_EQ(ko.windowTitle(), QStringLiteral("그룹화 판정 사유 분석 (Grouping Analysis Report)"));
    EXPECT_EQ(ko.heading()->text(), QStringLiteral("블록 B7 판정 사유 분석 결과"));
    EXPECT_EQ(ko.close_button()->text(), QStringLiteral("닫기 (Close)"));
    EXPECT_TRUE(ko.isModal());
    EXPECT_EQ(ko.size(), QSize(620, 520));
    EXPECT_TRUE(ko.text_area()->isReadOnly());
    EXPECT_EQ(ko.text_area()->toPlainText().toStdString(),
              "▶ [기본 정보 (Block Info)]\n - ID: B7\npassed test\nfailed test\npair");
    EXPECT_EQ(colour_of_line(*ko.text_area(), "failed test"), QColor("#FF3333"));
    EXPECT_EQ(colour_of_line(*ko.text_area(), "passed test"), QColor("#33FF33"));
    EXPECT_EQ(colour_of_line(*ko.text_area(), "pair"), QColor("#FFA500"));

    GroupingReportDialog en(nullptr, "en", 12, lines);
    EXPECT_EQ(en.windowTitle(), QStringLiteral("Grouping Analysis Report"));
    EXPECT_EQ(en.heading()->text(), QStringLiteral("Block B12 Grouping Analysis"));
    EXPECT_EQ(en.close_button()->text(), QStringLiteral("Close"));

    // Clicking Close must hide the shown dialog.
    en.show();
    en.close_button()->click();
    EXPECT_FALSE(en.isVisible());
}

}  // namespace
}  // namespace qvo
