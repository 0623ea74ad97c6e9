/*
 * Starts private display servers for window tests, drives them and tears them down. `ChildProcess`
 * owns one child pid and stops it on destruction or when another is move-assigned over it.
 * `XSession` keeps the server and its helper programs in such objects and sets $DISPLAY, and for
 * Wayland also $XDG_RUNTIME_DIR and $WAYLAND_DISPLAY, so later clients reach that server. The free
 * functions open their own short-lived connection through `open_display` for each call. They set
 * root resources and RandR monitors, imitate a window manager's properties, start the target, grab
 * and count pixels, inject XTEST input and find, focus or minimise windows.
 */
#include "x_session.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <stdexcept>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/x11/x11_windows.h"
#include "support/temp_dir.h"
#include "platform/x11/xlib.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

// posix_spawnp is given the live environment, so children see the $DISPLAY and other variables set
// earlier with setenv.
extern char** environ;

namespace qvo::test {
namespace {

using namespace platform::x11;

// Starts argv[0] looked up on PATH. The pointers in `args` point into `argv`'s strings, which
// outlive the call. A nonzero return from posix_spawnp becomes a runtime_error naming the program.
pid_t spawn(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    // posix_spawnp takes `char* const[]`, hence the const_cast; the strings are only read.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

// Xvfb picks a free display number itself and writes it to the pipe (-displayfd), so
// parallel tests never race for one.
pid_t spawn_xvfb(bool composite, int& display_number) {
    // The write end is passed to Xvfb by its number and stays open across fork and exec, so Xvfb
    // can write its display number into it.
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // -noreset: what a test sets up on the server (monitors) must outlive the connection
    // that set it up, also while no other client is connected.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "1920x1080x24", "-nolisten", "tcp", "-noreset"};
    // Only the no_composite_extension desktop turns the Composite extension off.
    if (!composite) argv.insert(argv.end(), {"-extension", "Composite"});
    std::vector<char*> args;
    // The argument array is built before fork so the child only has to redirect output and exec.
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    // In the child, the read end is closed and output goes to /dev/null; 127 is the exit status if
    // exec fails.
    if (pid == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        _exit(127);
    }
    // With the parent's write end closed, the read loop sees end of file once the child's copy
    // closes too, so a failed exec ends the wait instead of blocking it.
    close(fds[1]);
    std::string digits;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') digits += c;
    close(fds[0]);
    // A failed fork or nothing read before end of file both mean no server.
    if (pid < 0 || digits.empty()) throw std::runtime_error("Xvfb did not start");
    // For example "12\n" read from the pipe gives display number 12, later used as ":12".
    display_number = std::stoi(digits);
    return pid;
}

}  // namespace

// Gives readable names for parameterised tests; "?" covers a value outside the enumerators.
std::string desktop_name(Desktop desktop) {
    switch (desktop) {
        case Desktop::window_manager: return "WindowManager";
        case Desktop::no_window_manager: return "NoWindowManager";
        case Desktop::compositing_manager: return "CompositingManager";
        case Desktop::no_composite_extension: return "NoCompositeExtension";
        case Desktop::wayland_session: return "WaylandSession";
    }
    return "?";
}

// If spawning throws, no object is made, so nothing needs stopping.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, bool quiet) : pid_(spawn(argv, quiet)) {}
// Takes over a pid started elsewhere, such as the forked Xvfb, so it is stopped like any other
// child.
ChildProcess ChildProcess::adopt(pid_t pid) {
    ChildProcess child;
    child.pid_ = pid;
    return child;
}

// The source is set to -1 so that only one object ever signals and reaps the pid.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is stopped first, so it is not left running without an owner.
        stop();
        pid_ = other.pid_;
        other.pid_ = -1;
    }
    return *this;
}
ChildProcess::~ChildProcess() { stop(); }

// Sends SIGTERM and polls 100 times at 20 ms, about 2 s, then sends SIGKILL and waits blocking so
// the child is always reaped. pid_ becomes -1 afterwards, so a second call does nothing.
void ChildProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Polls every 5 ms until the deadline; a child still running then goes through stop. With no
// child, the loop ends at once and stop returns.
void ChildProcess::finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop();
}

bool ChildProcess::running() {
    // Reaps a child that has exited, so later calls see no pid.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
}

void ChildProcess::signal(int number) const {
    // Does nothing when no child is held.
    if (pid_ > 0) kill(pid_, number);
}

// Starts in this order: server, then window manager, then compositor. Each step waits for a sign
// that it is ready before the next, and any failure throws.
XSession::XSession(Desktop desktop) {
    init_xlib();
    if (desktop == Desktop::wayland_session) {
        start_wayland_session();
        return;
    }
    // Only no_composite_extension starts the server without Composite; no_window_manager gets the
    // server alone.
    start_private_server(desktop != Desktop::no_composite_extension);
    if (desktop == Desktop::window_manager || desktop == Desktop::compositing_manager) {
        helpers_.emplace_back(std::vector<std::string>{"openbox"});
        // The window manager is waited for in two steps: first the root property that names its
        // check window, then a probe window it actually manages.
        wait_for_root_property("_NET_SUPPORTING_WM_CHECK", false);
        wait_until_managing();
    }
    if (desktop == Desktop::compositing_manager) {
        helpers_.emplace_back(std::vector<std::string>{"xcompmgr"});
        // A compositing manager shows itself by owning the _NET_WM_CM_S0 selection, not by a root
        // property.
        wait_for_root_property("_NET_WM_CM_S0", true);
    }
}

XSession::~XSession() { stop(); }

void XSession::stop() {
    // Helpers stop in reverse start order, compositor before window manager, and all before the
    // server, so their connections close while it still runs.
    for (auto it = helpers_.rbegin(); it != helpers_.rend(); ++it) it->stop();
    helpers_.clear();
    server_.stop();
}

void XSession::start_private_server(bool composite) {
    int number = 0;
    server_ = ChildProcess::adopt(spawn_xvfb(composite, number));
    // For example display number 3 sets DISPLAY to ":3", overwriting any earlier value for the
    // whole process.
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
}

// weston prints the display of its Xwayland once it listens; Xwayland itself starts with
// the first X11 client. A private runtime folder holds the compositor's socket and log.
void XSession::start_wayland_session() {
    std::string runtime = (std::filesystem::temp_directory_path() / "qvo-wayland-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so `runtime` holds the created
    // folder's name afterwards.
    if (!mkdtemp(runtime.data())) throw std::runtime_error("cannot make a runtime folder");
    // Xwayland binds its socket here; a fresh machine may not have the folder yet.
    mkdir("/tmp/.X11-unix", 01777);
    // The mode given to mkdir is cut by the umask and ignored for an existing folder, so chmod
    // sets the sticky, world-writable mode in both cases.
    chmod("/tmp/.X11-unix", 01777);
    // The process id in the socket name keeps parallel test processes apart.
    const std::string socket = "qvo-wayland-" + std::to_string(getpid());
    const std::filesystem::path log = std::filesystem::path(runtime) / "weston.log";
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    server_ = ChildProcess({"weston", "--backend=headless-backend.so", "--xwayland", "--socket=" + socket,
                            "--width=1920", "--height=1080", "--use-pixman", "--debug",
                            "--log=" + log.string()});
    std::string display;
    // Polls the log for up to 20 s. The name runs to the next newline or space; for example
    // "xserver listening on display :1\n" gives ":1". If neither follows, the length wraps around
    // and substr takes the rest of the text.
    const bool listening = wait_until(
        [&] {
            const std::string text = read_file(log);
            const auto at = text.find("xserver listening on display ");
            if (at == std::string::npos) return false;
            const auto start = at + std::string("xserver listening on display ").size();
            display = text.substr(start, text.find_first_of("\n ", start) - start);
            return true;
        },
        std::chrono::seconds(20));
    // The log's text goes into the message, to show why Xwayland never came up.
    if (!listening) throw std::runtime_error("weston did not start Xwayland: " + read_file(log));
    setenv("DISPLAY", display.c_str(), 1);
}

// The window manager names itself early in its start, and a window mapped during its start
// can stay unmanaged for good; only a window it took under its management shows that it is
// ready. Probes mapped too early are given up and replaced.
void XSession::wait_until_managing() {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    const Atom wm_state = atom(d, "WM_STATE");
    // Up to 30 probes, each a 10x10 window waited on for 1 s, so about 30 s at most. A probe
    // counts as managed once it carries WM_STATE.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        // XSync delivers the map request before the wait starts, so the window manager can act on
        // it.
        XSync(d, False);
        const bool managed = wait_until([&] { return !read_cardinals(d, probe, wm_state, wm_state).empty(); },
                                        std::chrono::seconds(1));
        // Each probe is destroyed whether or not it was managed, so failed probes do not pile up.
        XDestroyWindow(d, probe);
        XSync(d, False);
        if (managed) return;
    }
    throw std::runtime_error("the window manager does not manage windows");
}

void XSession::wait_for_root_property(const char* what, bool selection) {
    const DisplayPtr display = open_display();
    const Atom name = atom(display.get(), what);
    // With `selection`, readiness means the selection has an owner; otherwise the root must hold a
    // non-empty WINDOW-typed property of that name.
    const bool ready = wait_until([&] {
        if (selection) return XGetSelectionOwner(display.get(), name) != 0;
        return !read_cardinals(display.get(), DefaultRootWindow(display.get()), name, XA_WINDOW).empty();
    });
    if (!ready) throw std::runtime_error(std::string("timed out waiting for ") + what);
}

void set_x_resources(const std::string& resources) {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    // Replaces the whole RESOURCE_MANAGER property on the root as 8-bit text; XSync makes sure the
    // server has it before the connection closes.
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(d, False);
}

void define_monitors(const std::vector<MonitorArea>& monitors) {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* resources = XRRGetScreenResources(d, root);
    // Throws when the screen has no output; resources are freed on every path.
    if (!resources || resources->noutput < 1) {
        if (resources) XRRFreeScreenResources(resources);
        throw std::runtime_error("the X server has no RandR output");
    }
    for (const MonitorArea& m : monitors) {
        // Only the primary monitor gets room for one output, so the write to outputs[0] below
        // happens only where that room exists.
        XRRMonitorInfo* info = XRRAllocateMonitor(d, m.primary ? 1 : 0);
        info->name = atom(d, m.name.c_str());
        info->primary = m.primary;
        info->automatic = False;
        info->x = m.area.x;
        info->y = m.area.y;
        info->width = m.area.width;
        info->height = m.area.height;
        info->mwidth = m.area.width / 4;  // any physical size will do
        info->mheight = m.area.height / 4;
        if (m.primary) info->outputs[0] = resources->outputs[0];
        // The other monitors are defined with no output at all.
        XRRSetMonitor(d, root, info);
        XRRFreeMonitors(info);
    }
    // Freed only after the loop, because each primary monitor copies outputs[0] from it.
    XRRFreeScreenResources(resources);
    XSync(d, False);
}

struct ListingWindowManager::Connection {
    // Opened when the object is made and held for its lifetime, so the properties and windows it
    // creates stay under one client.
    DisplayPtr display = open_display();
    Window check = 0;
};

ListingWindowManager::ListingWindowManager() : connection_(std::make_unique<Connection>()) {
    Display* d = connection_->display.get();
    const Window root = DefaultRootWindow(d);
    // A 1x1 window off the screen and never mapped; naming it in _NET_SUPPORTING_WM_CHECK lets
    // `window_manager_running` find a live check window.
    connection_->check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(d, root, atom(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection_->check), 1);
    XSync(d, False);
}

ListingWindowManager::~ListingWindowManager() {
    Display* d = connection_->display.get();
    // Removes both root properties so a later test on the same server does not see a window
    // manager; the check window goes with the connection.
    XDeleteProperty(d, DefaultRootWindow(d), atom(d, "_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(d, DefaultRootWindow(d), atom(d, "_NET_CLIENT_LIST_STACKING"));
    XSync(d, False);
}

unsigned long ListingWindowManager::add_hidden_client(const std::string& title) {
    Display* d = connection_->display.get();
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 300, 0, 0, 0);
    XStoreName(d, window, title.c_str());
    // WM_STATE with state 1, NormalState in ICCCM terms, and no icon window, although the window
    // is never mapped.
    const long normal_state[2] = {1, 0};
    XChangeProperty(d, window, atom(d, "WM_STATE"), atom(d, "WM_STATE"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normal_state), 2);
    XSync(d, False);
    return window;
}

void ListingWindowManager::list(const std::vector<unsigned long>& stacking) {
    Display* d = connection_->display.get();
    // Format 32 reads the data as longs, which matches the unsigned long ids. The list replaces
    // any earlier one, and an empty vector publishes an empty list.
    XChangeProperty(d, DefaultRootWindow(d), atom(d, "_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(stacking.data()), static_cast<int>(stacking.size()));
    XSync(d, False);
}

ChildProcess start_target(const TargetOptions& options) {
    std::vector<std::string> argv = {QVO_TEST_TARGET, "--title", options.title, "--geometry", options.geometry,
                                     "--background", options.background};
    // Each entry of `lines` becomes its own "--line" argument, in order; "--events" is passed only
    // for a non-empty path.
    for (const auto& line : options.lines) argv.insert(argv.end(), {"--line", line});
    if (!options.events.empty()) argv.insert(argv.end(), {"--events", options.events.string()});
    // The test process itself runs Qt offscreen; the target must be a real window.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Not quiet, so the target's output shows in the test's log.
    return ChildProcess(argv, false);
}

cv::Mat grab_root(const std::optional<cv::Rect>& area) {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    // Without `area`, grabs the whole screen of the default screen.
    const cv::Rect r = area.value_or(cv::Rect(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)));
    XImage* image = XGetImage(d, DefaultRootWindow(d), r.x, r.y, r.width, r.height, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("XGetImage of the root failed");
    cv::Mat bgr;
    // The image data is read as four bytes per pixel with bytes_per_line as the row step, and the
    // fourth byte is dropped. cvtColor copies into `bgr` before XDestroyImage frees that data.
    cv::cvtColor(cv::Mat(image->height, image->width, CV_8UC4, image->data, image->bytes_per_line), bgr,
                 cv::COLOR_BGRA2BGR);
    XDestroyImage(image);
    return bgr;
}

cv::Mat grab_compositor_output() {
    const TempDir folder;
    // The screenshot tool runs with the temporary folder as its working directory, and the code
    // then takes the first PNG found there. exec replaces the shell, so a stop reaches the tool
    // itself.
    ChildProcess shooter(std::vector<std::string>{"sh", "-c", "cd '" + folder.path().string() + "' && exec weston-screenshooter"});
    // Waits up to 10 s; a tool still running then is stopped.
    shooter.finish(std::chrono::seconds(10));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() == ".png") return cv::imread(entry.path().string(), cv::IMREAD_COLOR);
    // An empty matrix when no PNG appeared; imread also gives an empty one for a file it cannot
    // read.
    return {};
}

namespace {
int count_in_range(const cv::Mat& bgr, cv::Scalar low, cv::Scalar high) {
    cv::Mat mask;
    // The bounds are inclusive for each channel in B, G, R order.
    cv::inRange(bgr, low, high, mask);
    return cv::countNonZero(mask);
}
}  // namespace

// Blue and green at most 60, red at least 200: (0,0,255) counts, (0,0,190) does not.
int count_red(const cv::Mat& bgr) { return count_in_range(bgr, {0, 0, 200}, {60, 60, 255}); }
// The header's default background #00c000 is (0,192,0) in BGR, inside this range.
int count_green(const cv::Mat& bgr) { return count_in_range(bgr, {0, 160, 0}, {60, 255, 60}); }
// Each channel between 20 and 30 inclusive; #191919 is 25 in every channel.
int count_box_colour(const cv::Mat& bgr) { return count_in_range(bgr, {20, 20, 20}, {30, 30, 30}); }
cv::Rect box_colour_bounds(const cv::Mat& bgr) {
    cv::Mat mask;
    cv::inRange(bgr, cv::Scalar(20, 20, 20), cv::Scalar(30, 30, 30), mask);
    // The smallest rectangle around every nonzero pixel of the mask; an empty rectangle when no
    // pixel matches.
    return cv::boundingRect(mask);
}

void save_artifact(const std::string& name, const cv::Mat& bgr) {
    const std::filesystem::path folder = QVO_ARTIFACT_DIR;
    std::error_code ec;
    // The error_code overload reports failure in `ec` instead of throwing, and imwrite's result is
    // not checked either.
    std::filesystem::create_directories(folder, ec);
    cv::imwrite((folder / (name + ".png")).string(), bgr);
}

bool window_manager_running() {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    const auto check = read_cardinals(d, DefaultRootWindow(d), atom(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    XWindowAttributes attributes;
    // True only when the root names a check window that still exists, so a property left behind by
    // a manager that ended gives false.
    return !check.empty() && XGetWindowAttributes(d, check[0], &attributes);
}

int count_windows(const std::string& title) {
    const DisplayPtr display = open_display();
    int count = 0;
    for (const auto& top_level : list_top_levels(display.get()))
        count += window_title(display.get(), top_level.client) == title;
    return count;
}

unsigned long find_window(const std::string& part) {
    const DisplayPtr display = open_display();
    for (const auto& top_level : list_top_levels(display.get()))
        if (window_title(display.get(), top_level.client).find(part) != std::string::npos) return top_level.client;
    return 0;
}

cv::Rect window_area(unsigned long window) {
    const DisplayPtr display = open_display();
    XWindowAttributes attributes{};
    // An empty rectangle when the window's attributes cannot be read.
    if (!XGetWindowAttributes(display.get(), window, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's own origin gives its position relative to the root; the size is the
    // window's own width and height.
    XTranslateCoordinates(display.get(), window, attributes.root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

void fake_key(const std::string& keysym_name, bool down) {
    const DisplayPtr display = open_display();
    const KeyCode code = XKeysymToKeycode(display.get(), XStringToKeysym(keysym_name.c_str()));
    // A name with no key on the current keymap throws instead of sending nothing.
    if (!code) throw std::runtime_error("no key code for " + keysym_name);
    XTestFakeKeyEvent(display.get(), code, down, CurrentTime);
    XSync(display.get(), False);
}

void press_keys(const std::vector<std::string>& keysym_names) {
    // For {"Control_L", "c"}: Control down, c down, c up, Control up.
    for (const auto& key : keysym_names) fake_key(key, true);
    for (auto it = keysym_names.rbegin(); it != keysym_names.rend(); ++it) fake_key(*it, false);
}

void fake_click(int x, int y, unsigned button) {
    const DisplayPtr display = open_display();
    XTestFakeMotionEvent(display.get(), DefaultScreen(display.get()), x, y, CurrentTime);
    XSync(display.get(), False);
    // The pointer is moved and flushed first, and the 50 ms pause lets clients see where it is
    // before the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display.get(), button, True, CurrentTime);
    XTestFakeButtonEvent(display.get(), button, False, CurrentTime);
    XSync(display.get(), False);
}

void fake_drag(cv::Point from, cv::Point to) {
    const DisplayPtr display = open_display();
    Display* d = display.get();
    const auto move_to = [&](cv::Point p) {
        XTestFakeMotionEvent(d, DefaultScreen(d), p.x, p.y, CurrentTime);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    move_to(from);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    constexpr int kSteps = 8;
    // Step i moves to from + (to - from) * i / 8; from (0,0) to (80,40), step 3 reaches (30,15)
    // and step 8 ends exactly at `to`.
    for (int i = 1; i <= kSteps; ++i) move_to(from + (to - from) * i / kSteps);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void focus_window(unsigned long window) {
    // Checked on its own connection before this one is opened.
    const bool managed = window_manager_running();
    const DisplayPtr display = open_display();
    Display* d = display.get();
    if (managed) {
        // A window manager keeps its own stacking and focus; ask it as a desktop tool does.
        ChildProcess({"xdotool", "windowactivate", std::to_string(window)}).finish(std::chrono::seconds(2));
    } else {
        // Without a manager, the window is raised and given focus directly; the focus returns to
        // the parent window if this window becomes unviewable.
        XRaiseWindow(d, window);
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
    }
    XSync(d, False);
}

void minimise_window(unsigned long window) {
    const DisplayPtr display = open_display();
    // XIconifyWindow only sends a request to the root window, so the window is minimised only if
    // something on the display handles that request.
    XIconifyWindow(display.get(), window, DefaultScreen(display.get()));
    XSync(display.get(), False);
}

}  // namespace qvo::test
