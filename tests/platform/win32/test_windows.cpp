/*
 * Implements the test helpers. The target is a second copy of this program, started with
 * --target-window plus its title and client rectangle, which paints target_pixel's four quadrants.
 * OwnWindow makes plain popups in the test process itself, and wait_until pumps this thread's
 * messages while polling. TargetWindow starts the child, then finds its shown window by the shared
 * class name, title and process id.
 */
#include "test_windows.h"

#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/win32/win32_windows.h"

namespace qvo::test {
namespace {

constexpr wchar_t kTargetClass[] = L"QuelvoTestTarget";
constexpr wchar_t kOwnClass[] = L"QuelvoTestOwn";

// Bgr keeps B, G, R in that order, but RGB takes red first.
COLORREF as_colorref(const Bgr& pixel) { return RGB(pixel.r, pixel.g, pixel.b); }

void fill(HDC dc, const RECT& rect, const Bgr& colour) {
    HBRUSH brush = CreateSolidBrush(as_colorref(colour));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

LRESULT CALLBACK target_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // Skipping the erase keeps the black class brush from being drawn under the quadrants, so
        // a capture taken between erase and paint cannot see black.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            const int w = client.right, h = client.bottom;
            // target_pixel is constant within a quadrant, so one FillRect per quadrant, coloured
            // from its corner pixel, reproduces it exactly; for w = 641 the left fill ends before
            // x = 320, where target_pixel starts "right".
            fill(dc, {0, 0, w / 2, h / 2}, target_pixel(0, 0, w, h));
            fill(dc, {w / 2, 0, w, h / 2}, target_pixel(w - 1, 0, w, h));
            fill(dc, {0, h / 2, w / 2, h}, target_pixel(0, h - 1, w, h));
            fill(dc, {w / 2, h / 2, w, h}, target_pixel(w - 1, h - 1, w, h));
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            // Ends the child's GetMessage loop, so run_target_window returns once the window is
            // destroyed.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void register_class(const wchar_t* name, WNDPROC procedure, COLORREF background) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = name;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = CreateSolidBrush(background);
    RegisterClassW(&window_class);  // fails harmlessly when already registered
}

// Quoting keeps a path or title with spaces as one argument.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Walks every top-level window of the target class with this exact title. Only one that belongs to
// `process` and is visible counts, so a window left by another run never matches; returns null
// when the wait times out.
HWND find_shown_window(const std::wstring& title, DWORD process) {
    HWND found = nullptr;
    wait_until([&] {
        for (HWND window = FindWindowW(kTargetClass, title.c_str()); window;
             window = FindWindowExW(nullptr, window, kTargetClass, title.c_str())) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == process && IsWindowVisible(window)) found = window;
        }
        return found != nullptr;
    });
    return found;
}

}  // namespace

// For 640 x 480, (319, 0) is red and (320, 0) green; the split is at width / 2 and height / 2.
Bgr target_pixel(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!right && !bottom) return {0, 0, 220};    // red
    if (right && !bottom) return {0, 200, 0};     // green
    if (!right && bottom) return {210, 0, 0};     // blue
    return {240, 240, 240};                        // white
}

TargetWindow::TargetWindow(const std::string& title, const platform::ScreenRect& area) {
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring wide_title = platform::win32::to_wide(title);
    // For example: "prog.exe" --target-window "Quelvo Capture Target" 300 200 640 480, which puts
    // the title at argv[2] and the numbers at argv[3] to argv[6].
    std::wstring command = quoted(program) + L" --target-window " + quoted(wide_title);
    for (int value : {area.x1, area.y1, area.width(), area.height()}) command += L" " + std::to_wstring(value);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write to the command-line buffer, so it gets command.data() rather than a
    // constant string.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
        throw std::runtime_error("cannot start the target window process");
    window_ = find_shown_window(wide_title, process_.dwProcessId);
    // The destructor does not run when a constructor throws, so the process and its handles are
    // cleaned up here.
    if (!window_) {
        TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        throw std::runtime_error("the target window did not appear");
    }
}

TargetWindow::~TargetWindow() {
    TerminateProcess(process_.hProcess, 0);
    // Waiting for the exit lets the window go away before the next test starts.
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

// The window is framed, so its client area (what the backend reports) differs from its
// outer rectangle.
int run_target_window(int argc, wchar_t** argv) {
    // Exit code 2 means too few arguments, 3 that the window could not be created.
    if (argc < 7) return 2;
    const int x = _wtoi(argv[3]), y = _wtoi(argv[4]), width = _wtoi(argv[5]), height = _wtoi(argv[6]);
    register_class(kTargetClass, target_procedure, RGB(0, 0, 0));
    RECT outer{x, y, x + width, y + height};
    // Grows the rectangle by the frame and caption, so the client area lands exactly at (x, y)
    // with the requested size.
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, kTargetClass, argv[2], WS_OVERLAPPEDWINDOW, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return 3;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

OwnWindow::OwnWindow(const std::string& title, const platform::ScreenRect& area, DWORD style) {
    // Magenta background: the colour the capture tests count to spot this window in a frame.
    register_class(kOwnClass, DefWindowProcW, RGB(255, 0, 255));
    window_ = CreateWindowExW(0, kOwnClass, platform::win32::to_wide(title).c_str(), style, area.x1, area.y1,
                              area.width(), area.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) throw std::runtime_error("cannot create a window");
    // Shown without activation, so creating the window does not take the foreground.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
}

OwnWindow::~OwnWindow() { DestroyWindow(window_); }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // `done` is checked right after each pump, so it always runs at least once, even with a zero
    // timeout; between polls the thread sleeps 20 ms.
    while (true) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace qvo::test
