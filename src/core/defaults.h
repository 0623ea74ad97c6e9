#pragma once
#include "core/config.h"

namespace qvo {

// The built-in default of every setting, in the order new keys are added to config.json.
// `ui_lang` is listed with "ko"; loading replaces it by the system language when the
// file lacks the key.
const Json& DEFAULTS();

}  // namespace qvo
