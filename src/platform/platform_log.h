#pragma once
// Warnings of backends that are built without the program's logging (the Windows backend
// is cross-built here on its own). The program routes them to its log at start-up.

#include <functional>
#include <string>

namespace qvo::platform {

using WarningSink = std::function<void(const std::string&)>;

void set_warning_sink(WarningSink sink);
// Dropped while no sink is set; never throws.
void log_warning(const std::string& message);

}  // namespace qvo::platform
