// The splash window of real launchers on the stand-in VM, seen from outside
// as a user sees it: where it is, what it shows, when it goes, and which
// window has the foreground afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace {

// The test bitmap: 64 x 32 pixels of one colour.
constexpr int bitmapWidth = 64;
constexpr int bitmapHeight = 32;
constexpr unsigned bitmapColour = 0xC828A0;

// The visible splash of a process: its only top-level window of the static
// control class. Null when none showed within the time.
HWND waitForSplash(DWORD processId, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    do {
        for (const probe::WindowInfo& window : probe::topWindows(processId)) {
            if (_stricmp(window.className.c_str(), "Static") == 0 && window.title != "Application") return window.handle;
        }
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

double shareOfColour(const std::vector<unsigned>& pixels, unsigned colour) {
    if (pixels.empty()) return 0;
    size_t equal = 0;
    for (unsigned pixel : pixels) equal += (pixel & 0xFFFFFF) == colour;
    return static_cast<double>(equal) / static_cast<double>(pixels.size());
}

TEST(Splash, TimedShowsTheBitmapCentredThenHandsOverToTheApplication) {
    // The splash's three seconds start after the process does.
    DWORD startedAt = GetTickCount();
    e2e::Process launcher(e2e::fixturePath("timed"), "", e2e::fixtureDirectory("timed").c_str());
    DWORD processId = GetProcessId(launcher.handle());
    HWND splash = waitForSplash(processId, e2e::windowTimeoutMs);
    ASSERT_NE(splash, nullptr) << probe::describeScreen();

    RECT area;
    ASSERT_TRUE(GetWindowRect(splash, &area));
    EXPECT_EQ(area.right - area.left, bitmapWidth);
    EXPECT_EQ(area.bottom - area.top, bitmapHeight);
    EXPECT_EQ(area.left, (GetSystemMetrics(SM_CXSCREEN) - bitmapWidth) / 2);
    EXPECT_EQ(area.top, (GetSystemMetrics(SM_CYSCREEN) - bitmapHeight) / 2);
    EXPECT_GT(shareOfColour(probe::captureSettledPixels(area), bitmapColour), 0.95)
        << "the bitmap is not what the screen shows there";
    // A click lands on the splash itself, not on the window beneath it.
    LPARAM centre = MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    EXPECT_EQ(SendMessageA(splash, WM_NCHITTEST, 0, centre), HTCLIENT);

    // Three seconds, whatever the application does meanwhile (its window
    // comes after 1.5 s).
    HWND application = probe::waitForWindow(processId, "Application", e2e::windowTimeoutMs);
    ASSERT_NE(application, nullptr) << probe::describeScreen();
    // Any splash seen by then must still show 2.5 s after the process
    // started (a very slow machine may show it later: nothing to tell then).
    DWORD checkAt = startedAt + 2500;
    if (static_cast<LONG>(checkAt - GetTickCount()) > 0) {
        Sleep(checkAt - GetTickCount());
        EXPECT_TRUE(IsWindowVisible(splash)) << "closed before its three seconds";
    }
    ASSERT_TRUE(probe::waitUntilGone(splash, 6000)) << "still shown long after its three seconds";
    Sleep(200);
    EXPECT_EQ(GetForegroundWindow(), application);
}

TEST(Splash, PollingClosesOnTheApplicationsFirstWindowAndIgnoresTheSeconds) {
    e2e::Process launcher(e2e::fixturePath("poll"), "", e2e::fixtureDirectory("poll").c_str());
    DWORD processId = GetProcessId(launcher.handle());
    HWND splash = waitForSplash(processId, e2e::windowTimeoutMs);
    ASSERT_NE(splash, nullptr) << probe::describeScreen();

    HWND application = probe::waitForWindow(processId, "Application", e2e::windowTimeoutMs);
    ASSERT_NE(application, nullptr) << probe::describeScreen();
    // The configured second has long passed; the splash waited for the window.
    EXPECT_TRUE(probe::waitUntilGone(splash, 1500)) << "not closed at the first tick after the window showed";
    Sleep(200);
    EXPECT_EQ(GetForegroundWindow(), application);
}

TEST(Splash, PollingWithoutAWindowStaysUntilAltF4) {
    e2e::Process launcher(e2e::fixturePath("poll_no_window"), "", e2e::fixtureDirectory("poll_no_window").c_str());
    DWORD processId = GetProcessId(launcher.handle());
    HWND splash = waitForSplash(processId, e2e::windowTimeoutMs);
    ASSERT_NE(splash, nullptr) << probe::describeScreen();
    Sleep(2500);
    EXPECT_TRUE(IsWindowVisible(splash));
    probe::pressAltF4(splash);
    EXPECT_TRUE(probe::waitUntilGone(splash, 2000)) << "Alt+F4 did not close the splash";
    // The launch goes on without it.
    EXPECT_EQ(WaitForSingleObject(launcher.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Splash, AFailureDialogClosesThePollingSplashAndComesToTheFront) {
    e2e::Process launcher(e2e::fixturePath("poll_failure"), "", e2e::fixtureDirectory("poll_failure").c_str());
    DWORD processId = GetProcessId(launcher.handle());
    HWND splash = waitForSplash(processId, e2e::windowTimeoutMs);
    ASSERT_NE(splash, nullptr) << probe::describeScreen();

    e2e::Box dialog = launcher.waitForBox("Error");
    ASSERT_NE(dialog.handle, nullptr);
    EXPECT_TRUE(probe::waitUntilGone(splash, 1500)) << "the splash stayed over dialog 101";
    // For a moment after the splash has gone the desktop has the foreground;
    // a slow machine (or an emulated 32-bit launcher) stretches that moment.
    DWORD start = GetTickCount();
    while (GetForegroundWindow() != dialog.handle && GetTickCount() - start < 2000) Sleep(20);
    EXPECT_EQ(GetForegroundWindow(), dialog.handle);
    probe::pressButton(dialog.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0xFFFFFFFFu);
}

TEST(Splash, WithoutABitmapNothingShowsAndTheLaunchGoesOn) {
    e2e::Process launcher(e2e::fixturePath("no_bitmap"), "", e2e::fixtureDirectory("no_bitmap").c_str());
    DWORD processId = GetProcessId(launcher.handle());
    EXPECT_EQ(waitForSplash(processId, 1000), nullptr) << "a splash showed without a bitmap";
    EXPECT_EQ(launcher.exitCode(), 0u);
}

} // namespace

namespace {

// A .bmp of one colour in a given layout, written the way image editors do.
struct Layout {
    const char* name;
    unsigned bitCount;
    bool topDown;
    bool bitFields;
    size_t gap;  // bytes between the colour table and the pixels
};

std::vector<unsigned char> bmpOfColour(const Layout& layout, int width, int height, unsigned colour) {
    std::vector<unsigned char> bytes;
    auto put = [&bytes](unsigned value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    size_t masks = layout.bitFields ? 12 : 0;
    size_t rowBytes = (static_cast<size_t>(width) * layout.bitCount + 31) / 32 * 4;
    size_t pixelsAt = 14 + 40 + masks + layout.gap;
    put('B' | 'M' << 8, 2);
    put(static_cast<unsigned>(pixelsAt + rowBytes * height), 4);
    put(0, 4);
    put(static_cast<unsigned>(pixelsAt), 4);
    put(40, 4);
    put(static_cast<unsigned>(width), 4);
    put(static_cast<unsigned>(layout.topDown ? -height : height), 4);
    put(1, 2);
    put(layout.bitCount, 2);
    put(layout.bitFields ? 3 : 0, 4);
    put(0, 4 * 5);
    if (layout.bitFields) {
        put(0xFF0000, 4);
        put(0x00FF00, 4);
        put(0x0000FF, 4);
    }
    bytes.resize(pixelsAt, 0);
    for (int y = 0; y < height; ++y) {
        size_t rowStart = bytes.size();
        for (int x = 0; x < width; ++x) {
            put(colour & 0xFFFFFF, 3);
            if (layout.bitCount == 32) bytes.push_back(0x80);  // half transparent
        }
        bytes.resize(rowStart + rowBytes, 0);
    }
    return bytes;
}

// The colour of pixel (0, 0) of a loaded bitmap, as 0x00RRGGBB.
unsigned topLeftColour(HBITMAP bitmap, int width, int height) {
    BITMAPINFO format = probe::pixelBitmapFormat(width, height);
    std::vector<unsigned> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, height, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == height ? pixels[0] & 0xFFFFFF : 0xFFFFFFFF;
}

// Every layout that kestrel-wrap stores is one the launcher's LoadBitmapA
// shows: wrapped by the real tool, loaded back from the executable.
TEST(SplashBitmaps, EveryStoredLayoutLoadsWithItsSizeAndColour) {
    const Layout layouts[] = {
        {"bottom-up-24", 24, false, false, 0},
        {"top-down-24", 24, true, false, 0},
        {"alpha-32", 32, false, false, 0},
        {"bit-fields-32", 32, true, true, 0},
        {"gap-24", 24, false, false, 68},
    };
    std::string directory = e2e::scratchDirectory("bitmaps");
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::string bmp = directory + "\\" + layout.name + ".bmp";
        std::string exe = directory + "\\" + layout.name + ".exe";
        std::vector<unsigned char> bytes = bmpOfColour(layout, 50, 20, bitmapColour);
        ASSERT_TRUE(e2e::writeFile(bmp, std::string(bytes.begin(), bytes.end())));
        std::string command = std::string("'") + KESTREL_WRAP_TOOL + "' --input '" + KESTREL_BARE_LAUNCHER +
                              "' --output '" + probe::linuxPath(exe) + "' --main-class=org.example.Main --splash='" +
                              probe::linuxPath(bmp) + "'";
        ASSERT_EQ(probe::runLinuxCommand(command, e2e::exitTimeoutMs), 0) << command;

        HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
        // A data-file module's handle is marked in its low bits; resources
        // load through the mapped image.
        HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(8000));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 50);
        EXPECT_EQ(info.bmHeight, 20);
        EXPECT_EQ(topLeftColour(bitmap, 50, 20), bitmapColour);
        DeleteObject(bitmap);
        FreeLibrary(module);
    }
}

} // namespace
