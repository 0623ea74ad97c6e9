#pragma once
// The translator's settings as the configuration gives them: the one reading shared by the
// program at start and after a settings change, and by the inspect command.

#include "core/config.h"
#include "translation/llm_translator.h"
#include "translation/server_request.h"

namespace qvo {

TranslatorSettings translator_settings(const Config& config);
ServerSettings server_settings(const Config& config);

}  // namespace qvo
