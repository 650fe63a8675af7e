// The progress window of a long first unpacking, in this process: it comes
// only after half a second, shows the application's name and a bar that
// grows, goes when the unpacking ends, and never comes while a splash shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "runtime/runtime_progress_win.h"
#include "tests/probe/window_probe.h"
#include "ui/splash.h"

namespace {

// This process's own: a launcher that another test starts may show one too.
HWND progressWindow() {
    constexpr const wchar_t* progressClass = L"KestrelRuntimeProgress";
    HWND window = FindWindowExW(nullptr, nullptr, progressClass, nullptr);
    for (; window != nullptr; window = FindWindowExW(nullptr, window, progressClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

// The share of the bar's row painted in the highlight colour.
double barShare(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    int painted = 0;
    int width = client.right - 36;
    for (int x = 18; x < 18 + width; ++x) painted += GetPixel(dc, x, 51) == highlight ? 1 : 0;
    ReleaseDC(window, dc);
    return static_cast<double>(painted) / width;
}

void pumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) Sleep(20);
}

// Waits up to 10 s for what the window's thread should bring about: a loaded
// or emulated machine takes a while to show and paint it.
template <typename Condition>
bool becomes(Condition condition) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > 10000) return false;
        Sleep(20);
    }
    return true;
}

bool barNear(HWND window, double share) {
    return std::fabs(barShare(window) - share) < 0.05;
}

TEST(ProgressWindow, ComesAfterHalfASecondWithTheNameAndAGrowingBar) {
    startRuntimeProgress(1000);
    pumpFor(200);
    EXPECT_EQ(progressWindow(), nullptr) << "a short unpacking shows nothing";
    noteRuntimeProgress(250);
    ASSERT_TRUE(becomes([] { return progressWindow() != nullptr; }));
    HWND window = progressWindow();
    EXPECT_EQ(probe::windowText(window), "kestrel_runtime_tests");
    EXPECT_TRUE(becomes([&] { return barNear(window, 0.25); })) << barShare(window);
    noteRuntimeProgress(500);
    EXPECT_TRUE(becomes([&] { return barNear(window, 0.75); })) << barShare(window);
    endRuntimeProgress();
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST(ProgressWindow, NeverComesWhileTheSplashShows) {
    splashWindow = GetDesktopWindow();
    startRuntimeProgress(1000);
    pumpFor(900);
    EXPECT_EQ(progressWindow(), nullptr);
    endRuntimeProgress();
    splashWindow = nullptr;
}

} // namespace
