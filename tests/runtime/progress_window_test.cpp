// The progress window of a long first unpacking, in this process: it comes
// only after half a second, shows the application's name and a bar that
// grows, goes when the unpacking ends, and never comes while a splash shows.
#include <gtest/gtest.h>

#include <windows.h>

#include "runtime/runtime_progress_win.h"
#include "tests/probe/window_probe.h"
#include "ui/splash.h"

namespace {

HWND progressWindow() { return FindWindowW(L"KestrelRuntimeProgress", nullptr); }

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

TEST(ProgressWindow, ComesAfterHalfASecondWithTheNameAndAGrowingBar) {
    startRuntimeProgress(1000);
    pumpFor(200);
    EXPECT_EQ(progressWindow(), nullptr) << "a short unpacking shows nothing";
    noteRuntimeProgress(250);
    pumpFor(900);
    HWND window = progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(probe::windowText(window), "kestrel_runtime_tests");
    double quarter = barShare(window);
    noteRuntimeProgress(500);
    pumpFor(300);
    double threeQuarters = barShare(window);
    EXPECT_NEAR(quarter, 0.25, 0.05);
    EXPECT_NEAR(threeQuarters, 0.75, 0.05);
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
