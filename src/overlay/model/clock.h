#pragma once
// Where the overlay model gets its times, so retention and latch timeouts can be tested
// without waiting.

namespace qvo {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the epoch (stored in items and printed in logs).
    virtual double now() const = 0;
    // Seconds on a steady clock, for measuring durations.
    virtual double monotonic() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override;
    double monotonic() const override;
};

// The process-wide system clock.
const Clock& system_clock();

}  // namespace qvo
