#pragma once
// What the characters, menus and HUD of the fixture game say, in each script.

#include <string>
#include <vector>

#include "frame_fixtures.h"

namespace qvo::fixtures::detail {

// A HUD value: "%1" in the pattern takes a number from 1 to `max_value`.
struct Counter {
    std::string pattern;
    int max_value = 0;
};

struct ScriptTexts {
    std::vector<std::string> dialogue;  // each fits 740 px at 32 px
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> menus;  // four items each
    std::vector<std::string> banners;
    std::vector<std::string> hints;
    std::vector<std::string> places;
    std::vector<Counter> counters;
    std::vector<std::string> titles;  // game and chapter titles for title cards
    std::vector<std::string> gauges;  // a short word before "%1/%2", as HUD gauges show it
};

const ScriptTexts& texts_for(Script script);

}  // namespace qvo::fixtures::detail
