/*
 * Tests the control center's hotkeys tab through its six key fields, each reached by row index.
 * HotkeysTabTest drives a field with focus and key events sent straight to it through
 * QApplication::sendEvent, so no real keyboard or window focus is involved. A focus-in starts
 * recording on a row, and each press rewrites the field with the combination so far. The recording
 * ends when every key is up, when the field loses focus, when the window hides or when the fields
 * are refilled. The fixture's config, actions and shown record what the tab stores, what it asks
 * the application to do and which dialogs it opens.
 */
#include <functional>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "locale/locale_utils.h"
#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/fixture.h"
#include "ui/control_center/hotkeys_tab.h"
#include "ui/control_center/left_tabview.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qvo::test {
namespace {

// Positions in HOTKEY_ROWS and in the tab's field order; the first test shows these rows with
// "scroll lock", "shift" and "ctrl+alt+s".
constexpr std::size_t kTranslate = 0;
constexpr std::size_t kInteractive = 1;
constexpr std::size_t kToggleRun = 2;

class HotkeysTabTest : public ControlCenterTest {
protected:
    // Every helper goes through the live window's tab, so events reach the same widgets a user
    // would work.
    HotkeysTab& tab() { return *window().hotkeys_tab(); }
    QLineEdit* field(std::size_t row) { return tab().field(row); }

    // The focus-in starts a recording; it is sent to the field directly, so the field need not
    // really hold keyboard focus.
    void focus(std::size_t row) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(field(row), &in);
    }
    void leave(std::size_t row) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(field(row), &out);
    }
    // `mods` is only what the event reports; the test at the live-state case shows the tab reads
    // Shift from the keyboard state even when the event carries no modifiers.
    void key(std::size_t row, QEvent::Type type, int code, const QString& text = {},
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(type, code, mods, text);
        QApplication::sendEvent(field(row), &event);
    }
    void press(std::size_t row, int code, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        key(row, QEvent::KeyPress, code, text, mods);
    }
    void release(std::size_t row, int code, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        key(row, QEvent::KeyRelease, code, text, mods);
    }
    // The placeholder a listening field shows before anything is recorded; tests that compare with
    // it set ui_lang to "en" first.
    QString waiting() { return text_of("hk_recording_waiting", "en"); }

    // Writes the six fields directly, as typed text, with no recording involved; values go in
    // HOTKEY_ROWS order.
    void fill(const std::array<const char*, 6>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) field(i)->setText(values[i]);
    }
    // Reads each row's configuration key in row order, giving "?" for a key the configuration
    // lacks, so a missing value still shows in a comparison.
    std::vector<std::string> stored() {
        std::vector<std::string> values;
        for (const HotkeyRow& row : HOTKEY_ROWS) values.push_back(config.get_string(row.config_key, "?"));
        return values;
    }
};

TEST_F(HotkeysTabTest, TheTabShowsTheSixKeysAndRelabelsOnALanguageSwitch) {
    config.set("ui_lang", "en");
    config.set("hotkey_toggle_vis", "ctrl+alt+v");
    HotkeysTab& t = tab();
    // The tab sits inside the tab view's "hotkeys" page, not in a window of its own.
    EXPECT_TRUE(window().tabview()->tab("hotkeys")->isAncestorOf(&t));
    EXPECT_EQ(t.title()->text(), "Hotkey Settings");
    EXPECT_EQ(t.label(kTranslate)->text(), "Manual Translation Hotkey (e.g. scroll lock, ctrl+alt+t):");
    EXPECT_EQ(t.apply_button()->text(), "Apply Hotkeys");
    const char* shown[] = {"scroll lock", "shift", "ctrl+alt+s", "ctrl+alt+a", "ctrl+alt+v", "ctrl+alt+q"};
    for (std::size_t i = 0; i < HOTKEY_ROWS.size(); ++i) {
        EXPECT_EQ(field(i)->text(), shown[i]);
        // In English every field has the same fixed width of 180 pixels.
        EXPECT_EQ(field(i)->width(), 180);
    }

    // After the switch the same widgets must carry the Japanese catalogue texts; the tab reference
    // `t` taken before stays valid.
    config.set("ui_lang", "ja");
    window().update_ui_language();
    EXPECT_EQ(t.title()->text(), text_of("hk_title", "ja"));
    EXPECT_EQ(t.subtitle()->text(), text_of("hk_subtitle", "ja"));
    for (std::size_t i = 0; i < HOTKEY_ROWS.size(); ++i) {
        EXPECT_EQ(t.label(i)->text(), text_of(HOTKEY_ROWS[i].label_key, "ja"));
        EXPECT_EQ(t.description(i)->text(), text_of(HOTKEY_ROWS[i].description_key, "ja"));
    }
    EXPECT_EQ(t.apply_button()->text(), button_text_of("btn_apply_hotkeys", "ja"));
}

TEST_F(HotkeysTabTest, TheRecorderShowsTheLastCombinationAndEndsWhenEveryKeyIsUp) {
    config.set("ui_lang", "en");
    focus(kToggleRun);
    EXPECT_EQ(field(kToggleRun)->text(), waiting());

    // Each press carries the modifiers held once that key is down, as a real keyboard reports
    // them.
    press(kToggleRun, Qt::Key_Control, {}, Qt::ControlModifier);
    EXPECT_EQ(field(kToggleRun)->text(), "ctrl");
    press(kToggleRun, Qt::Key_Alt, {}, Qt::ControlModifier | Qt::AltModifier);
    press(kToggleRun, Qt::Key_S, "s", Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(field(kToggleRun)->text(), "ctrl+alt+s");
    // Releasing does not shorten what was recorded, and the recording lasts while a key is held.
    release(kToggleRun, Qt::Key_S, "s", Qt::ControlModifier | Qt::AltModifier);
    // Ctrl is still down here, so the row keeps recording even though Alt and S are up.
    release(kToggleRun, Qt::Key_Alt, {}, Qt::ControlModifier);
    EXPECT_EQ(tab().recording_row(), kToggleRun);
    release(kToggleRun, Qt::Key_Control);
    EXPECT_EQ(tab().recording_row(), std::nullopt);
    EXPECT_EQ(field(kToggleRun)->text(), "ctrl+alt+s");

    // Shift pressed and released alone is a combination of its own.
    focus(kInteractive);
    // With no other key, releasing Shift closes a combination made only of "shift".
    press(kInteractive, Qt::Key_Shift, {}, Qt::ShiftModifier);
    release(kInteractive, Qt::Key_Shift);
    EXPECT_EQ(field(kInteractive)->text(), "shift");
}

// Pressing a key that is already bound globally records it instead of running its action:
// the global hotkeys are off from the moment a field listens until the recording ends,
// however it ends.
TEST_F(HotkeysTabTest, GlobalHotkeysAreOffWhileAFieldRecords) {
    config.set("ui_lang", "en");
    // Suspensions minus restorations: 1 while a field listens, 0 once each suspension has been
    // matched by exactly one restoration.
    const auto off = [&] { return actions.count("hotkeys_suspended") - actions.count("hotkeys_restored"); };
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    // Four ways to end a recording: a full key combination, losing focus, hiding the window and
    // refilling the fields from the configuration.
    const Case cases[] = {
        {"recorded",
         [&] {
             press(kToggleRun, Qt::Key_Control, {}, Qt::ControlModifier);
             press(kToggleRun, Qt::Key_S, "s", Qt::ControlModifier);
             EXPECT_EQ(off(), 1) << "while keys are held";
             release(kToggleRun, Qt::Key_S, "s", Qt::ControlModifier);
             release(kToggleRun, Qt::Key_Control);
         }},
        {"left without a key", [&] { leave(kToggleRun); }},
        {"window hidden", [&] { window().hide(); }},
        {"fields refilled", [&] { window().sync_cfg_to_ui(); }},
    };
    window().tabview()->set("hotkeys");
    for (const Case& c : cases) {
        // Shown again each round because the "window hidden" case leaves the window hidden.
        window().show();
        focus(kToggleRun);
        EXPECT_EQ(off(), 1) << c.name;
        c.end();
        EXPECT_EQ(off(), 0) << c.name;
        EXPECT_EQ(tab().recording_row(), std::nullopt) << c.name;
    }
    // One suspension per case, so no single recording suspended the hotkeys twice.
    EXPECT_EQ(actions.count("hotkeys_suspended"), 4);
    EXPECT_EQ(field(kToggleRun)->text(), "ctrl+alt+s");  // refilled from the configuration at the end
}

TEST_F(HotkeysTabTest, ModifiersComeFromTheKeyboardsLiveStateAndTypedTextIsNeverInserted) {
    config.set("ui_lang", "en");
    focus(kTranslate);
    // The event carries no modifiers: only the keyboard knows Shift is down.
    actions.keys_down = {"shift"};
    press(kTranslate, Qt::Key_Exclam, "!");
    EXPECT_EQ(field(kTranslate)->text(), "shift+!");
    press(kTranslate, Qt::Key_X, "x");
    // A second key replaces the first instead of adding to it: "shift+x", not "shift+!+x".
    EXPECT_EQ(field(kTranslate)->text(), "shift+x");
    release(kTranslate, Qt::Key_X, "x");
    release(kTranslate, Qt::Key_Exclam, "!");
    // Releasing the keys in any order keeps the last combination shown.
    EXPECT_EQ(field(kTranslate)->text(), "shift+x");
}

TEST_F(HotkeysTabTest, TheWindowsKeyAloneRecordsNothingAndLeavingRestoresTheField) {
    config.set("ui_lang", "en");
    focus(kTranslate);
    // Meta alone records nothing: the field keeps its placeholder and the row keeps listening.
    press(kTranslate, Qt::Key_Meta, {}, Qt::MetaModifier);
    release(kTranslate, Qt::Key_Meta);
    EXPECT_EQ(field(kTranslate)->text(), waiting());
    EXPECT_EQ(tab().recording_row(), kTranslate);

    leave(kTranslate);
    // Leaving without a combination puts back the value the field showed before, "scroll lock".
    EXPECT_EQ(field(kTranslate)->text(), "scroll lock");
    EXPECT_EQ(tab().recording_row(), std::nullopt);
}

TEST_F(HotkeysTabTest, ApplyRefusesEmptyAndRepeatedKeysAndStoresAndRegistersValidOnes) {
    config.set("ui_lang", "en");
    struct Case {
        std::array<const char*, 6> values;
        const char* title_key;  // of the warning; null for success
    };
    // A blank value, an empty value, a duplicate that differs only in case ("CTRL+ALT+S" against
    // "ctrl+alt+s") and an exact duplicate.
    const Case refused[] = {
        {{"f9", "shift", "ctrl+alt+s", "ctrl+alt+a", " ", "ctrl+alt+q"}, "title_hk_error"},
        {{"f9", "shift", "ctrl+alt+s", "ctrl+alt+a", "ctrl+alt+o", ""}, "title_hk_error"},
        {{"f9", "shift", "ctrl+alt+s", "CTRL+ALT+S", "ctrl+alt+o", "ctrl+alt+q"}, "title_hk_duplicate"},
        {{"f9", "ctrl+alt+q", "ctrl+alt+s", "ctrl+alt+a", "ctrl+alt+o", "ctrl+alt+q"}, "title_hk_duplicate"},
    };
    tab();
    const std::vector<std::string> before = stored();
    for (const Case& c : refused) {
        shown->clear();
        fill(c.values);
        tab().apply_button()->click();
        // Each refusal opens exactly one warning, and the configuration stays as it was before any
        // attempt.
        ASSERT_EQ(shown->size(), 1u) << c.title_key;
        EXPECT_EQ(shown->front().kind, "warning");
        EXPECT_EQ(shown->front().title, qvo::tr(c.title_key, "en"));
        EXPECT_EQ(stored(), before);
    }
    // No refused Apply asked the application to register hotkeys.
    EXPECT_EQ(actions.count("hotkeys"), 0);

    // The application registers from the configuration, so it must already hold the new keys.
    std::vector<std::vector<std::string>> registered;
    // The listener copies the configuration at the moment of registration, proving the new keys
    // were stored first.
    actions.hotkeys_listener = [&] { registered.push_back(stored()); };
    shown->clear();
    // Values are trimmed and lowercased on Apply: " F9 " becomes "f9" and "Alt" becomes "alt".
    fill({" F9 ", "Alt", "ctrl+alt+s", "ctrl+alt+a", "ctrl+alt+o", "ctrl+shift+q"});
    tab().apply_button()->click();
    const std::vector<std::string> expected{"f9", "alt", "ctrl+alt+s", "ctrl+alt+a", "ctrl+alt+o", "ctrl+shift+q"};
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered.front(), expected);
    // The new keys also reach the saved configuration file, not only the in-memory configuration.
    EXPECT_EQ(file_config()["hotkey_translate"], "f9");
    EXPECT_EQ(file_config()["hotkey_close_controller"], "ctrl+shift+q");
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().kind, "info");
    EXPECT_EQ(shown->front().title, "Hotkey Registered");
}

}  // namespace
}  // namespace qvo::test
