#pragma once
// The settings sliders of the control center, by configuration key: what each slider shows
// and when its value may be written back.
//
// A hand-edited value outside a slider's range only moves the slider to its end; the
// setting itself is written back only after the user moved that slider, so showing or
// saving a profile never rewrites a value the user did not touch.

#include <map>
#include <string>

#include <QString>

#include "core/config.h"

class QLabel;

namespace qvo {

class StepSlider;

class SliderRegistry {
public:
    // A slider whose value is stored under `key` and shown as "{label_text}: {value}".
    void add(const std::string& key, StepSlider* slider, QLabel* label, const QString& label_text, bool whole);

    // Moves every slider whose key `config` holds to the stored value and shows that value.
    void show_config(const Config& config);
    // Writes the value of every slider the user moved since it last showed the configuration.
    void read_into(Config& config) const;

    // The user moved the slider of `key`: its position as the setting's value, now shown.
    Json take_user_value(const std::string& key);
    // A new caption (another UI language), shown with the current value.
    void relabel(const std::string& key, const QString& label_text);

private:
    struct Entry {
        StepSlider* slider;
        QLabel* label;
        QString text;
        bool whole;
        double shown = 0.0;
        bool moved = false;
    };

    static void show(Entry& entry, double value);

    std::map<std::string, Entry> entries_;
};

}  // namespace qvo
