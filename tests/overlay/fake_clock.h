#pragma once
#include "overlay/model/clock.h"

namespace qvo::test {

// A clock the test moves by hand.
class FakeClock final : public Clock {
public:
    double now() const override { return wall; }
    double monotonic() const override { return steady; }
    void advance(double seconds) { wall += seconds, steady += seconds; }

    double wall = 1'765'800'000.0;
    double steady = 100.0;
};

}  // namespace qvo::test
