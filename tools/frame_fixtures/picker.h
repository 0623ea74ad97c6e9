#pragma once
// The one source of randomness for layout, colours and texts, so a seed fixes a frame.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qvo::fixtures::detail {

class Picker {
public:
    explicit Picker(unsigned seed) : engine_(seed) {}

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(engine_);
    }
    bool chance(double probability) { return real(0.0, 1.0) < probability; }

    template <class T>
    const T& one_of(const std::vector<T>& items) {
        return items[static_cast<size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }
    // `count` different items in random order.
    template <class T>
    std::vector<T> some_of(std::vector<T> items, size_t count) {
        std::shuffle(items.begin(), items.end(), engine_);
        items.resize(std::min(count, items.size()));
        return items;
    }

private:
    std::mt19937 engine_;
};

}  // namespace qvo::fixtures::detail
