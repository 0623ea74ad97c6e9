#pragma once
// The first steps of every start, before any window exists: logging, crash hooks, and the
// one-time migration of data files left beside the program by older versions.

namespace qvo {

void start_foundation();

}  // namespace qvo
