#pragma once
// OCR and the model's writing share the machine's cores. While an OCR pass runs the model
// computes with one thread: with both at full width on two cores, the model's threads wait on
// each other at every step and its speed fell to a sixth, while the OCR pass gained nothing
// from the model slowing down (bench_ocr_beside_generation).

#include <atomic>

namespace qvo {

class OcrActivity {
public:
    // An OCR pass, for its lifetime.
    class Pass {
    public:
        Pass() { passes().fetch_add(1); }
        ~Pass() { passes().fetch_sub(1); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    };

    static bool running() { return passes().load() > 0; }

private:
    static std::atomic<int>& passes() {
        static std::atomic<int> count{0};
        return count;
    }
};

}  // namespace qvo
