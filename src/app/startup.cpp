#include "app/startup.h"

#include "core/migration.h"
#include "core/paths.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"

namespace qvo {

void start_foundation() {
    init_logging(logs_dir());
    register_excepthooks();
    try {
        migrate_legacy_data();
    } catch (...) {
        log_exception(app_log(), "[Migration] Migration error");
    }
}

}  // namespace qvo
