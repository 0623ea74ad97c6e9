#pragma once
// The control center's two status lines (processor and model). Written from any thread
// (diagnostics, the model's warm-up); shown on the GUI thread, newest value last.

#include <mutex>
#include <string>

#include "control/views.h"
#include "records/gui_poster.h"

namespace qvo {

class StatusLines {
public:
    StatusLines(ControlCenterView& view, GuiPoster& gui, std::string processor, std::string model);

    void set_processor(std::string status);
    // A new model status also ends the problem the last one reported.
    void set_model(std::string status);
    void set_model_problem(std::string problem);
    // Shows both lines as they are now.
    void publish();

private:
    ControlCenterView& view_;
    GuiPoster& gui_;
    std::mutex mutex_;
    std::string processor_;
    std::string model_;
    std::string model_problem_;
};

}  // namespace qvo
