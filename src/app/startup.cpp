/*
 * Runs the first start-up steps (logging, crash hooks, data migration) and restarts the process
 * once so OpenMP starts with a thread limit of 1.
 */
#include "app/startup.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "core/migration.h"
#include "core/paths.h"
#include "log/crash_hooks.h"
#include "log/log_utils.h"

namespace qvo {

void start_foundation() {
    init_logging(logs_dir());
    register_excepthooks();
    // A failed migration is logged and start-up goes on.
    try {
        migrate_legacy_data();
    } catch (...) {
        log_exception(app_log(), "[Migration] Migration error");
    }
}

void ensure_openmp_thread_limit(char** argv) {
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    // Only the exact value "1" passes. Any other, such as "4", is overwritten before the re-exec,
    // so the restarted process passes this check and no second restart happens.
    if (limit && std::strcmp(limit, "1") == 0) return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // Still here: the restart failed; run on with whatever OpenMP decided.
}

}  // namespace qvo
