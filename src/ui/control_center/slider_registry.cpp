/*
 * Keeps, per configuration key, a slider, its caption label, the value last shown and whether the
 * user moved it. show_config pushes stored numbers into the sliders and clears that flag.
 * take_user_value reads a slider after a user move, shows the value and sets the flag. read_into
 * writes back only flagged entries. Keys must be added before the other keyed calls;
 * take_user_value looks its key up with at, which throws for an unknown key.
 */
#include "ui/control_center/slider_registry.h"

#include <QLabel>

#include "ui/control_center/ocr_sliders.h"
#include "ui/control_center/step_slider.h"

namespace qvo {

void SliderRegistry::add(const std::string& key, StepSlider* slider, QLabel* label, const QString& label_text,
                         bool whole) {
    // The object name is how the slider's clamp warning in its log line names this key.
    slider->setObjectName(QString::fromStdString(key));
    // Adding the same key again replaces its entry, moved flag included.
    entries_[key] = {slider, label, label_text, whole};
    // The label starts at the slider's current position, and moved stays false, so nothing is
    // written back until the user moves it.
    show(entries_[key], slider->real_value());
}

void SliderRegistry::show(Entry& entry, double value) {
    entry.shown = value;
    entry.label->setText(entry.text + ": " + QString::fromStdString(format_slider_value(value, entry.whole)));
}

void SliderRegistry::show_config(const Config& config) {
    for (auto& [key, entry] : entries_) {
        const Json stored = config.get(key);
        // Anything but a number leaves the slider where it is; the engines fall back on
        // their own.
        if (!stored.is_number()) continue;
        // The label keeps the stored value, also one the slider cannot reach.
        const double value = stored.get<double>();
        entry.slider->set_real_value(value);
        show(entry, value);
        // Cleared so that a profile just shown is not written back on the next save.
        entry.moved = false;
    }
}

void SliderRegistry::read_into(Config& config) const {
    for (const auto& [key, entry] : entries_)
        if (entry.moved) config.set(key, slider_setting_value(entry.slider->real_value(), entry.whole));
}

Json SliderRegistry::take_user_value(const std::string& key) {
    Entry& entry = entries_.at(key);
    const Json value = slider_setting_value(entry.slider->real_value(), entry.whole);
    show(entry, value.get<double>());
    entry.moved = true;
    return value;
}

void SliderRegistry::relabel(const std::string& key, const QString& label_text) {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return;
    it->second.text = label_text;
    show(it->second, it->second.shown);
}

}  // namespace qvo
