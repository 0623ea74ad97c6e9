#pragma once
// The first steps of every start, before any window exists: logging, crash hooks, and the
// one-time migration of data files left beside the program by older versions.

namespace qvo {

void start_foundation();

// Tesseract's OpenMP reads OMP_THREAD_LIMIT before main() runs and, unlimited, slows OCR
// down many times under load; the program restarts itself once with the limit set.
// Returns only when the limit is in place (or the restart failed).
void ensure_openmp_thread_limit(char** argv);

}  // namespace qvo
