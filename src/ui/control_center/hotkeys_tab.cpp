/*
 * Builds a page of six rows, each a label, an entry field and a description, with an Apply button
 * below, and makes each field a key recorder through an event filter the tab installs on it. Focus
 * entering a field starts recording, key presses are caught and turned into the hook's notation by
 * parse_key_event, and releasing the last held key fixes the combination and moves the focus away.
 * Leaving the field or hiding the tab abandons the recording instead. Each recording calls
 * links_.recording(true) once at its start and links_.recording(false) once at its end. Apply
 * stores the six values and calls save and applied, but only if none is empty and no two are
 * equal.
 */
#include "ui/control_center/hotkeys_tab.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/control_center/catalogue_text.h"
#include "ui/control_center/key_combination.h"
#include "ui/control_center/theme.h"

namespace qvo {

namespace {

constexpr int kFieldWidth = 180;
constexpr const char* kSubtitleColor = "#00BFFF";
// Shown in an empty field; the same text in every UI language.
const QString kEmptyFieldHint = QStringLiteral("클릭하여 키 입력");

// Scan codes tell the same physical key apart when Shift changes its key code between
// press and release ("1" goes down, "!" comes up); synthetic events have none.
int held_key_of(const QKeyEvent& event) {
    // record_release erases exactly what record_press inserted into recording_keys, so press and
    // release must give the same value. With a mismatch the set would stay non-empty, and that
    // release could not end the recording.
    return event.nativeScanCode() != 0 ? static_cast<int>(event.nativeScanCode()) : event.key();
}

}  // namespace

// rows_ has one entry per HOTKEY_ROWS entry, so index i of rows_ always matches HOTKEY_ROWS[i] in
// the loops below.
HotkeysTab::HotkeysTab(Config& config, CatalogueDialogs& dialogs, HotkeysTabLinks links, QWidget* parent)
    : QWidget(parent), config_(config), dialogs_(dialogs), links_(std::move(links)) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    title_ = new QLabel;
    set_font(title_, 15, true);
    subtitle_ = wrapped_label(11, kSubtitleColor, false, true);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    for (RowWidgets& row : rows_) {
        row.label = bold_label();
        row.field = new QLineEdit;
        row.field->setFixedWidth(kFieldWidth);
        row.field->setPlaceholderText(kEmptyFieldHint);
        // The tab filters each field's events; eventFilter finds the row again by comparing the
        // pointer in row_of.
        row.field->installEventFilter(this);
        row.description = wrapped_label(11, colors::hint);
        auto* line = new QHBoxLayout;
        line->addWidget(row.label, 1);
        line->addWidget(row.field);
        layout->addSpacing(7);
        layout->addLayout(line);
        layout->addWidget(row.description);
    }
    layout->addStretch(1);

    // The rows scroll while the Apply row, added to the outer layout below, stays in view.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    apply_button_ = role_button(ButtonRole::accent);
    set_font(apply_button_, 12, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    outer->addLayout(action_row({apply_button_}, 20));

    connect(apply_button_, &QPushButton::clicked, this, [this] { apply_hotkeys_change(); });
    // The fields get their config values first, then the labels get the language's texts; no field
    // records yet, so the waiting text is not shown.
    show_config();
    _update_hotkeys_ui(ui_lang());
}

// Only a recording in progress calls links_.recording(false) here; without one stop_recording
// returns at once.
HotkeysTab::~HotkeysTab() { stop_recording(); }

std::string HotkeysTab::ui_lang() const { return config_.get_string("ui_lang", "ko"); }

void HotkeysTab::show_config() {
    stop_recording();
    for (std::size_t i = 0; i < HOTKEY_ROWS.size(); ++i) {
        const HotkeyRow& row = HOTKEY_ROWS[i];
        rows_[i].field->setReadOnly(false);
        // A key missing from the config shows the row's fallback, e.g. hotkey_translate gives
        // "scroll lock".
        rows_[i].field->setText(
            QString::fromStdString(config_.get_string(std::string(row.config_key), std::string(row.fallback))));
    }
}

void HotkeysTab::_update_hotkeys_ui(const std::string& lang) {
    title_->setText(text_of("hk_title", lang));
    subtitle_->setText(text_of("hk_subtitle", lang));
    for (std::size_t i = 0; i < HOTKEY_ROWS.size(); ++i) {
        rows_[i].label->setText(text_of(HOTKEY_ROWS[i].label_key, lang));
        rows_[i].description->setText(text_of(HOTKEY_ROWS[i].description_key, lang));
    }
    apply_button_->setText(button_text_of("btn_apply_hotkeys", lang));
    // The field that is recording shows the waiting text in the new language; recorded_hotkey
    // keeps any combination caught so far.
    if (recording_row_) rows_[*recording_row_].field->setText(text_of("hk_recording_waiting", lang));
}

// ---- recorder ----

std::optional<std::size_t> HotkeysTab::row_of(QObject* field) const {
    // This is a linear search over the six rows; any object that is not a field gives nullopt, and
    // the filter passes its events on.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].field == field) return i;
    return std::nullopt;
}

bool HotkeysTab::eventFilter(QObject* watched, QEvent* event) {
    const std::optional<std::size_t> row = row_of(watched);
    if (!row) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // Every field's FocusIn starts recording; start_recording itself makes sure
            // links_.recording(true) fires only when no row was recording.
            start_recording(*row);
            break;
        case QEvent::FocusOut:
            // The optionals are compared, so only the field that records abandons; a FocusOut on
            // any other field is ignored.
            if (recording_row_ == row) abandon_recording();
            break;
        case QEvent::KeyPress:
            if (recording_row_ != row) break;
            record_press(static_cast<const QKeyEvent&>(*event));
            // Returning true consumes the press, so the field's text changes only through setText
            // in record_press.
            return true;  // nothing is typed into the field
        case QEvent::KeyRelease:
            if (recording_row_ != row) break;
            record_release(static_cast<const QKeyEvent&>(*event));
            return true;
        case QEvent::ShortcutOverride:
            // Keys the field or the window would take as shortcuts come to the recorder.
            if (recording_row_ == row) event->accept();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void HotkeysTab::start_recording(std::size_t row) {
    QLineEdit* field = rows_[row].field;
    // The old text is kept so abandon_recording can put it back when no combination was caught.
    text_before_recording_ = field->text();
    field->setReadOnly(false);
    field->setText(text_of("hk_recording_waiting", ui_lang()));
    recording_keys.clear();
    recorded_hotkey.clear();
    // Off before the first key can arrive; a move from one field to the next keeps them off.
    if (!recording_row_ && links_.recording) links_.recording(true);
    recording_row_ = row;
}

void HotkeysTab::stop_recording() {
    // A second call does nothing, so links_.recording(false) fires once per recording, however
    // many paths reach here.
    if (!recording_row_) return;
    recording_row_.reset();
    recording_keys.clear();
    if (links_.recording) links_.recording(false);
}

void HotkeysTab::hideEvent(QHideEvent* event) {
    if (recording_row_) abandon_recording();
    QWidget::hideEvent(event);
}

void HotkeysTab::record_press(const QKeyEvent& event) {
    // With no is_key_pressed callback a live check reports false; a modifier counts as held when
    // either the event's flags or the callback says so.
    const auto live = [this](const char* name) { return links_.is_key_pressed && links_.is_key_pressed(name); };
    const Qt::KeyboardModifiers mods = event.modifiers();
    const HeldModifiers held{mods.testFlag(Qt::ControlModifier) || live("ctrl"),
                             mods.testFlag(Qt::AltModifier) || live("alt"),
                             mods.testFlag(Qt::ShiftModifier) || live("shift")};
    // Each press replaces the shown text. For example, pressing Ctrl, then Shift, then F5 shows
    // "ctrl", then "ctrl+shift", then "ctrl+shift+f5".
    const std::string combination = parse_key_event(event.key(), event.text(), held);
    // An empty result (an unnamed key, a Windows key alone) leaves the previous combination both
    // shown and stored.
    if (!combination.empty()) {
        recorded_hotkey = combination;
        rows_[*recording_row_].field->setText(QString::fromStdString(combination));
    }
    // Every press is tracked, including unnamed keys, so the recording waits until all keys are
    // up; auto-repeat adds the same key again, and the set ignores it.
    recording_keys.insert(held_key_of(event));
}

void HotkeysTab::record_release(const QKeyEvent& event) {
    // An auto-repeat release arrives while the key is still physically down, so it must not be
    // removed from the set.
    if (event.isAutoRepeat()) return;
    recording_keys.erase(held_key_of(event));
    // While any key is still held, or nothing nameable was pressed yet, the field stays in
    // recording mode.
    if (!recording_keys.empty() || recorded_hotkey.empty()) return;
    QLineEdit* field = rows_[*recording_row_].field;
    // The combination from the last press stays: pressing Ctrl, Alt and S and then releasing them
    // all leaves "ctrl+alt+s".
    field->setText(QString::fromStdString(recorded_hotkey));
    // Stopping comes before the focus moves, so the FocusOut this causes finds no recording_row_
    // and does not call abandon_recording.
    stop_recording();
    // Taking the focus away ends the recording, so further keys are not recorded over it.
    window()->setFocus(Qt::OtherFocusReason);
    // If the window did not take the focus, the field gives it up directly.
    if (field->hasFocus()) field->clearFocus();
}

void HotkeysTab::abandon_recording() {
    rows_[*recording_row_].field->setText(recorded_hotkey.empty() ? text_before_recording_
                                                                  : QString::fromStdString(recorded_hotkey));
    stop_recording();
}

// ---- apply ----

void HotkeysTab::apply_hotkeys_change() {
    // The values are taken from the fields, trimmed and lower-cased, so " Ctrl+A " is stored as
    // "ctrl+a".
    std::array<std::string, HOTKEY_ROWS.size()> values;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        values[i] = rows_[i].field->text().trimmed().toLower().toStdString();
    // When any field is empty, a warning is shown and nothing is stored.
    if (std::ranges::any_of(values, [](const std::string& v) { return v.empty(); })) {
        dialogs_.show_warning("msg_hk_empty_warning", {}, "title_hk_error");
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Each value is compared with those after it as exact strings; two rows both holding
        // "ctrl+alt+s" stop the apply with a warning.
        if (std::find(values.begin() + static_cast<std::ptrdiff_t>(i) + 1, values.end(), values[i]) != values.end()) {
            dialogs_.show_warning("msg_hk_duplicate_warning", {}, "title_hk_duplicate");
            return;
        }
    }
    // The config is updated before saving, so the new keys are in memory even when the file write
    // fails.
    for (std::size_t i = 0; i < values.size(); ++i) config_.set(HOTKEY_ROWS[i].config_key, values[i]);
    // A missing save callback counts as a successful save.
    const bool saved = !links_.save || links_.save();
    // The keys work from now on either way; only the file keeps the old ones.
    if (links_.applied) links_.applied();
    // Success is reported only after a saved file; the save callback reports a failure itself.
    if (saved) dialogs_.show_info("msg_hk_save_success", {}, "title_hk_success");
}

}  // namespace qvo
