#pragma once
// `quelvo inspect`: screenshots in, a JSON report (and optionally overlay pictures and item
// lists) out, with the engines and steps of the live cycle and without a display. Runs
// before any platform set-up: no X connection is opened, and Qt runs offscreen, with a GUI
// application only when a picture is drawn.

namespace qvo {

// `argv[1]` is "inspect". Returns the exit status.
int run_inspect(int argc, char** argv);

}  // namespace qvo
