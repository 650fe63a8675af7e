/*
 * Drives the failure-report dialog on a second thread of this process and inspects it through its
 * controls, its placement and the pixels it paints. ShownDialog starts showDetailsDialog or
 * askDetailsDialog, waits for the global detailsDialogWindow to appear, and lets a test press
 * buttons or keys on it. When its scope ends, it cancels a dialog that is still open and joins the
 * thread. Pixel checks use inkOf to count painted rows and columns against the area's top-left
 * pixel. Parameterised suites then try every way to answer or close the dialog.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/probe/window_probe.h"
#include "ui/report.h"
#include "ui/resource_ids.h"

extern HINSTANCE moduleInstance;

namespace {

// Dialog 101 shown by showDetailsDialog on a second thread of this process,
// as the failure report shows it. Closes it at the end should a test not.
class ShownDialog {
public:
    // asks: Yes and No in place of OK (askDetailsDialog), whose answer
    // answeredYes gives once it has returned.
    ShownDialog(const std::string& details, const std::string& message, bool errorsOff = false, bool asks = false) {
        // Points moduleInstance at this executable before the dialog is created.
        moduleInstance = GetModuleHandleA(nullptr);
        // Capturing by value copies details and message into the lambda, so the thread can still
        // use them after a caller's temporary strings are gone.
        shower_ = std::thread([=] {
            // The error gate is per thread, and it is reset on the same thread once the dialog
            // returns.
            setErrorsEnabled(!errorsOff);
            if (asks) yes_ = askDetailsDialog(details.c_str(), "%s", message.c_str());
            else showDetailsDialog(details.c_str(), "%s", message.c_str());
            setErrorsEnabled(true);
            returned_ = true;
        });
        DWORD start = GetTickCount();
        while (detailsDialogWindow == nullptr && GetTickCount() - start < 10000) Sleep(5);
        dialog_ = detailsDialogWindow;
        // On timeout dialog_ stays null, so the tests' ASSERT_NE on handle() stops them after this
        // failure.
        if (dialog_ == nullptr) ADD_FAILURE() << "dialog 101 did not appear:\n" << probe::describeScreen();
    }
    ~ShownDialog() {
        // The dialog call blocks its thread, so join would wait forever if a test left the dialog
        // open; Cancel ends it first.
        if (!returned_ && dialog_ != nullptr) probe::pressButton(dialog_, IDCANCEL);
        shower_.join();
    }
    HWND handle() const { return dialog_; }
    bool answeredYes() const { return yes_; }

    // True once showDetailsDialog has returned, waiting up to timeoutMs.
    bool closedWithin(DWORD timeoutMs) const {
        DWORD start = GetTickCount();
        while (!returned_ && GetTickCount() - start < timeoutMs) Sleep(5);
        // This rereads the atomic flag, so a late return after the timeout still counts.
        return returned_;
    }

    // The screen pixels of the message area, once the dialog has painted.
    std::vector<unsigned> messagePixels(RECT* area) const {
        // Brings the dialog to the top so that the captured screen area shows the dialog and not
        // another window.
        probe::bringToTop(dialog_);
        GetWindowRect(GetDlgItem(dialog_, detailsMessageArea), area);
        // Wait for the text to reach the screen, then for it to settle.
        DWORD start = GetTickCount();
        while (!inked(probe::capturePixels(*area)) && GetTickCount() - start < 2000) Sleep(10);
        return probe::captureSettledPixels(*area);
    }

private:
    // An empty capture gives false without reading pixels[0], because the loop never runs.
    static bool inked(const std::vector<unsigned>& pixels) {
        for (unsigned pixel : pixels) {
            if (pixel != pixels[0]) return true;
        }
        return false;
    }

    std::thread shower_;
    // Both flags are written by the shower thread and read by the test thread.
    std::atomic<bool> returned_{false};
    std::atomic<bool> yes_{false};
    HWND dialog_ = nullptr;
};

TEST(DetailsDialog, ShowsTheDetailsReadOnlyAndTheMessageAsTheTextOfItsControl) {
    // The dialog ignores the error gate of the thread that shows it.
    ShownDialog shown("Exception in thread \"main\"\r\n\tat Main.main(Main.java:3)\r\n", "Error invoking method: main",
                      true);
    HWND dialog = shown.handle();
    ASSERT_NE(dialog, nullptr);
    // The title is checked on a dialog shown with errors switched off on its thread, so the gate
    // does not hide it.
    EXPECT_EQ(probe::windowText(dialog), "Error");
    EXPECT_EQ(probe::controlText(dialog, detailsEdit), "Exception in thread \"main\"\r\n\tat Main.main(Main.java:3)\r\n");
    LONG editStyle = GetWindowLongA(GetDlgItem(dialog, detailsEdit), GWL_STYLE);
    // Masking with all four bits and comparing to the same set requires each style to be present.
    EXPECT_EQ(editStyle & (ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL),
              ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL);
    // Screen readers, UI automation and the clipboard read the message there.
    EXPECT_TRUE(probe::isControlVisible(dialog, detailsMessageArea));
    EXPECT_EQ(probe::controlText(dialog, detailsMessageArea), "Error invoking method: main");
    EXPECT_TRUE(probe::isControlVisible(dialog, IDOK));
    EXPECT_FALSE(probe::isControlVisible(dialog, IDYES));
    EXPECT_FALSE(probe::isControlVisible(dialog, IDNO));
    // A nonzero icon handle means the icon control was given an icon.
    EXPECT_NE(SendDlgItemMessageA(dialog, detailsIcon, STM_GETICON, 0, 0), 0);

    RECT bounds;
    GetWindowRect(dialog, &bounds);
    // Centred: with a screen 1024 wide and a dialog 400 wide, left must be (1024 - 400) / 2 = 312.
    EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - (bounds.right - bounds.left)) / 2);
    EXPECT_EQ(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - (bounds.bottom - bounds.top)) / 2);

    probe::pressButton(dialog, IDOK);
    EXPECT_TRUE(shown.closedWithin(5000));
    // Closing also clears the global handle that the next ShownDialog polls for.
    EXPECT_EQ(detailsDialogWindow, nullptr);
}

// The rows and the columns of the message area that hold painted text: every
// pixel unlike the area's corner.
struct Ink {
    int rows = 0;
    // A value of -1 means no painted column was found.
    int firstColumn = -1;
    int lastColumn = -1;
};

// Pixels are row-major, width by height, with the top-left pixel taken as background; for example,
// a 3-row area whose middle row alone differs gives rows = 1.
Ink inkOf(const std::vector<unsigned>& pixels, const RECT& area) {
    Ink ink;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    // An empty capture gives the Ink with no rows and both columns at -1.
    if (pixels.empty()) return ink;
    unsigned background = pixels[0];
    for (int y = 0; y < height; ++y) {
        bool inked = false;
        for (int x = 0; x < width; ++x) {
            if (pixels[static_cast<size_t>(y * width + x)] == background) continue;
            inked = true;
            if (ink.firstColumn < 0 || x < ink.firstColumn) ink.firstColumn = x;
            if (x > ink.lastColumn) ink.lastColumn = x;
        }
        if (inked) ++ink.rows;
    }
    return ink;
}

// Each dialog lives in its own scope, so it is closed before the next one opens, and all three
// fill the same area because the layout does not change.
TEST(DetailsDialog, DrawsTheMessageOnOneLineShortenedInTheMiddle) {
    const std::string folders = "C:\\Program Files\\Example Vendor\\Example Application\\runtime\\configuration\\"
                                "plugins\\extensions\\deeply\\nested\\folder\\";
    RECT area;
    std::vector<unsigned> shortText;
    {
        ShownDialog shown("", "Error accessing file/directory: C:\\a.ini");
        ASSERT_NE(shown.handle(), nullptr);
        shortText = shown.messagePixels(&area);
    }
    std::vector<unsigned> firstPath;
    std::vector<unsigned> secondPath;
    {
        ShownDialog shown("", "Error accessing file/directory: " + folders + "first-settings-file.ini");
        ASSERT_NE(shown.handle(), nullptr);
        firstPath = shown.messagePixels(&area);
    }
    {
        ShownDialog shown("", "Error accessing file/directory: " + folders + "other-settings-file.ini");
        ASSERT_NE(shown.handle(), nullptr);
        secondPath = shown.messagePixels(&area);
    }
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    Ink shortInk = inkOf(shortText, area);
    Ink longInk = inkOf(firstPath, area);
    // Painted, on one line, starting at the left edge of the area.
    EXPECT_GT(shortInk.rows, 4);
    // More than 4 inked rows means text was painted, and no more than half the height means a
    // single line.
    EXPECT_LE(shortInk.rows, height / 2);
    EXPECT_LE(longInk.rows, height / 2);
    EXPECT_LT(shortInk.firstColumn, 4);
    EXPECT_LT(shortInk.lastColumn, width / 2);
    // A long path fills the width and keeps its end: the two paths, alike up
    // to their file names, look different at the right of the area.
    EXPECT_GT(longInk.lastColumn, width * 9 / 10);
    bool endsDiffer = false;
    // Only the right quarter is compared, columns 300 to 399 at width 400, where the two different
    // file names can show only if the end of the path is kept.
    for (int y = 0; y < height; ++y) {
        for (int x = width * 3 / 4; x < width; ++x) {
            size_t at = static_cast<size_t>(y * width + x);
            if (firstPath[at] != secondPath[at]) endsDiffer = true;
        }
    }
    EXPECT_TRUE(endsDiffer);
}

TEST(DetailsDialog, MessageOfSeveralLinesWrapsInsteadOfShorteningOneLine) {
    RECT area;
    std::vector<unsigned> oneLine;
    {
        ShownDialog shown("", "Unable to locate suitable Java Runtime Environment on this machine.");
        ASSERT_NE(shown.handle(), nullptr);
        oneLine = shown.messagePixels(&area);
    }
    const std::string message = "Unable to locate suitable Java Runtime Environment on this machine.\n"
                                "This application needs Java 17 or newer, 64-bit.";
    ShownDialog shown("", message);
    ASSERT_NE(shown.handle(), nullptr);
    EXPECT_EQ(probe::controlText(shown.handle(), detailsMessageArea), message);
    std::vector<unsigned> twoLines = shown.messagePixels(&area);
    // The second line is painted too: about twice the inked rows of one.
    Ink first = inkOf(oneLine, area);
    Ink both = inkOf(twoLines, area);
    // The wrapped text needs over 1.5 times the rows of one line; for example, 12 rows of one line
    // require more than 18.
    EXPECT_GT(both.rows, first.rows + first.rows / 2);
}

// Each case pairs a way to answer with the answer askDetailsDialog should return.
struct Answer {
    const char* name;
    std::function<void(HWND)> answer;
    bool yes;
};

class DetailsDialogQuestion : public testing::TestWithParam<Answer> {};

TEST_P(DetailsDialogQuestion, YesAndNoTakeThePlaceOfOk) {
    // The last two arguments leave errors on and ask the question, so Yes and No replace OK.
    ShownDialog shown("details", "message\nDo you want to open https://java.example/ to download Java?", false, true);
    ASSERT_NE(shown.handle(), nullptr);
    EXPECT_FALSE(probe::isControlVisible(shown.handle(), IDOK));
    EXPECT_TRUE(probe::isControlVisible(shown.handle(), IDYES));
    EXPECT_TRUE(probe::isControlVisible(shown.handle(), IDNO));
    GetParam().answer(shown.handle());
    EXPECT_TRUE(shown.closedWithin(5000)) << GetParam().name << "\n" << probe::describeScreen();
    EXPECT_EQ(shown.answeredYes(), GetParam().yes) << GetParam().name;
    EXPECT_EQ(detailsDialogWindow, nullptr);
}

// The name generator makes each case's name the suffix of its test, so names must stay valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(DetailsDialog, DetailsDialogQuestion, testing::Values(
    Answer{"YesButton", [](HWND dialog) { probe::pressButton(dialog, IDYES); }, true},
    Answer{"Enter", [](HWND dialog) { probe::pressKey(dialog, VK_RETURN); }, true},
    Answer{"NoButton", [](HWND dialog) { probe::pressButton(dialog, IDNO); }, false},
    Answer{"Escape", [](HWND dialog) { probe::pressKey(dialog, VK_ESCAPE); }, false},
    Answer{"CloseBox", [](HWND dialog) { probe::pressCloseBox(dialog); }, false},
    Answer{"AltF4", [](HWND dialog) { probe::pressAltF4(dialog); }, false}),
    [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

struct Closer {
    const char* name;
    std::function<void(HWND)> close;
};

class DetailsDialogCloser : public testing::TestWithParam<Closer> {};

// Every way of closing a plain dialog must let showDetailsDialog return and clear the global
// handle.
TEST_P(DetailsDialogCloser, ClosesTheDialog) {
    ShownDialog shown("details", "message");
    ASSERT_NE(shown.handle(), nullptr);
    GetParam().close(shown.handle());
    EXPECT_TRUE(shown.closedWithin(5000)) << GetParam().name << "\n" << probe::describeScreen();
    EXPECT_EQ(detailsDialogWindow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(DetailsDialog, DetailsDialogCloser, testing::Values(
    Closer{"OkButton", [](HWND dialog) { probe::pressButton(dialog, IDOK); }},
    Closer{"Enter", [](HWND dialog) { probe::pressKey(dialog, VK_RETURN); }},
    Closer{"Escape", [](HWND dialog) { probe::pressKey(dialog, VK_ESCAPE); }},
    Closer{"CloseBox", [](HWND dialog) { probe::pressCloseBox(dialog); }},
    Closer{"AltF4", [](HWND dialog) { probe::pressAltF4(dialog); }}),
    [](const testing::TestParamInfo<Closer>& info) { return std::string(info.param.name); });

} // namespace
