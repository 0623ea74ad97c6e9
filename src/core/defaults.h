#pragma once
#include "core/config.h"

namespace qvo {

// The built-in default of every setting, in the order new keys are added to config.json.
// `ui_lang` is listed with "ko"; loading replaces it by the system language when the
// file lacks the key.
const Json& DEFAULTS();

// Settings of the model server engine, a second way to reach a model beside the in-process
// one. Kept apart from DEFAULTS so that table stays as it is; loading completes the file
// from both, this one after DEFAULTS. Off by default: nothing changes until the user turns
// it on. The API key is never among them (it lives in the secret store).
const Json& SERVER_DEFAULTS();

// The ranges of the intervals the program runs on (seconds between automatic cycles,
// milliseconds between tracking ticks), as their sliders offer them.
inline constexpr double MIN_LOOP_INTERVAL = 0.2;
inline constexpr double MAX_LOOP_INTERVAL = 5.0;
inline constexpr double MIN_OPTICAL_FLOW_INTERVAL = 30;
inline constexpr double MAX_OPTICAL_FLOW_INTERVAL = 200;

}  // namespace qvo
