#pragma once
// How worker threads hand work to the GUI thread: tasks run there one after another, in
// the order they were posted.

#include <functional>

namespace qvo {

class GuiPoster {
public:
    virtual ~GuiPoster() = default;
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace qvo
