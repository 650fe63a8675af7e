/*
 * Tests how reportVmFailure takes failure details from two sources: the console screen buffer,
 * when captureFromConsole is set, and the pipe capture buffer. finishOutputPipe is defined at
 * namespace scope here in place of stream redirection's. It counts its calls and can append one
 * late line, which shows when the report calls it. captureReport runs each report on a second
 * thread, reads either the details dialog's edit control or the message box text, then presses OK.
 * The fixtures set the shared globals launcherConfig, captureFromConsole and serviceMode, and
 * reset them in TearDown.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <io.h>
#include <cstdio>

#include <string>
#include <thread>
#include <vector>

#include "config/launcher_config.h"
#include "state/service_state.h"
#include "tests/probe/window_probe.h"
#include "ui/captured_output.h"
#include "ui/failure_report.h"

// The output pipe belongs to stream redirection; here its end is simulated:
// the reader stores the last line it received before it finishes.
int finishedPipes = 0;
// Cleared by NoOutputGivesAPlainReport and restored to true in PipeCapture::SetUp.
bool lateLineArrives = true;
void finishOutputPipe() {
    ++finishedPipes;
    const char late[] = "written just before the failure\r\n";
    // sizeof counts the terminator, so one is taken off.
    if (lateLineArrives) appendCapturedOutput(late, sizeof late - 1);
}

namespace {

struct Shown {
    bool shown = false;
    bool detailsDialog = false;
    std::string text;    // the message of a box
    std::string details; // the edit control of dialog 101
};

// Runs report on a second thread and reads what it shows in this process.
template <typename Report>
Shown captureReport(Report report) {
    Shown shown;
    // The box blocks its thread until pressed, so the report runs off this thread while this one
    // finds, reads and presses it.
    std::thread reporter(report);
    HWND window = probe::waitForWindow(GetCurrentProcessId(), "Error", 10000);
    if (window != nullptr) {
        shown.shown = true;
        // Control 1002 is present only on the details dialog; a plain message box is read through
        // its message text instead.
        shown.detailsDialog = probe::hasControl(window, 1002);
        if (shown.detailsDialog) shown.details = probe::controlText(window, 1002);
        else shown.text = probe::messageBoxText(window);
        probe::pressButton(window, IDOK);
    }
    // If no window appeared within 10 seconds, the join still waits for the report to return.
    reporter.join();
    return shown;
}

// A scripted console screen buffer standing in as the standard output.
class ConsoleCapture : public ::testing::Test {
protected:
    static constexpr WORD attributes = FOREGROUND_GREEN | BACKGROUND_BLUE;

    void SetUp() override {
        // A console of its own: one inherited from a terminal has no screen buffers.
        FreeConsole();
        // A fresh console lets CreateConsoleScreenBuffer succeed even when the tests run from a
        // terminal.
        AllocConsole();
        captureFromConsole = true;
        launcherConfig.stdoutMode = 0;
        // Only stderr is redirected. NothingRedirectedMeansAPlainReport sets it to 0 and gets no
        // details, so this redirection is what turns capture on.
        launcherConfig.stderrMode = 2;
        previous = GetStdHandle(STD_OUTPUT_HANDLE);
        buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(buffer, INVALID_HANDLE_VALUE) << GetLastError();
        SetStdHandle(STD_OUTPUT_HANDLE, buffer);
    }

    void TearDown() override {
        SetStdHandle(STD_OUTPUT_HANDLE, previous);
        CloseHandle(buffer);
        captureFromConsole = false;
        // stdoutMode is left alone because SetUp already set it to 0.
        launcherConfig.stderrMode = 0;
    }

    void resize(SHORT width, SHORT height) {
        ASSERT_TRUE(SetConsoleScreenBufferSize(buffer, COORD{width, height}));
        SetConsoleTextAttribute(buffer, attributes);
        // Starts from a uniform buffer in the same attributes that isCleared checks, so leftover
        // cells can't pass as cleared.
        clearConsoleBuffer(buffer, COORD{width, height}, attributes);
    }

    void write(SHORT row, const std::string& text) {
        DWORD written;
        WriteConsoleOutputCharacterA(buffer, text.data(), static_cast<DWORD>(text.size()), COORD{0, row}, &written);
        // Coloured cells too, which the clearing must reset.
        std::vector<WORD> colours(text.size(), FOREGROUND_RED | BACKGROUND_GREEN);
        WriteConsoleOutputAttribute(buffer, colours.data(), static_cast<DWORD>(colours.size()), COORD{0, row},
                                    &written);
    }

    // True when every cell holds a space in the buffer's own attributes.
    bool isCleared(SHORT width, SHORT height) {
        const SHORT rowsPerRead = 50;
        // Sized for a full slice and reused; the last slice fills only the first width*rows cells.
        std::vector<CHAR_INFO> cells(static_cast<size_t>(width) * rowsPerRead);
        for (SHORT top = 0; top < height; top += rowsPerRead) {
            // For 300 rows the slices start at 0, 50, … 250, and each covers min(50, rows left)
            // rows.
            SHORT rows = height - top < rowsPerRead ? height - top : rowsPerRead;
            SMALL_RECT region = {0, top, static_cast<SHORT>(width - 1), static_cast<SHORT>(top + rows - 1)};
            if (!ReadConsoleOutputA(buffer, cells.data(), COORD{width, rows}, COORD{0, 0}, &region)) return false;
            for (size_t i = 0; i < static_cast<size_t>(width) * rows; ++i) {
                if (cells[i].Char.AsciiChar != ' ' || cells[i].Attributes != attributes) return false;
            }
        }
        return true;
    }

    HANDLE previous = nullptr;
    HANDLE buffer = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleCapture, RowsBecomeTheDetailsAndTheConsoleIsCleared) {
    resize(80, 25);
    write(0, "A");
    write(3, "B   ");
    Shown shown = captureReport([] { reportVmFailure("Unable to create JVM instance using %s", "C:\\100%d\\jvm.dll"); });
    ASSERT_TRUE(shown.detailsDialog);
    // Row 3's trailing spaces are trimmed, and the blank rows 1 and 2 leave no empty lines between
    // A and B.
    EXPECT_EQ(shown.details, "A\r\nB");
    EXPECT_TRUE(isCleared(80, 25));
}

TEST_F(ConsoleCapture, TallBufferReadInSlicesGivesTheSameText) {
    // 80 cells wide: slices of 102, 102 and 96 rows.
    resize(80, 300);
    std::string expected;
    for (SHORT row : {0, 1, 101, 102, 103, 203, 204, 205, 299}) {
        std::string text = "row " + std::to_string(row) + " of the VM's complaint";
        write(row, text);
        expected += (expected.empty() ? "" : "\r\n") + text;
    }
    Shown shown = captureReport([] { reportVmFailure("JVM has aborted due to an internal error."); });
    ASSERT_TRUE(shown.detailsDialog);
    EXPECT_EQ(shown.details, expected);
    EXPECT_TRUE(isCleared(80, 300));
}

TEST_F(ConsoleCapture, RowsWiderThan255CharactersComeWhole) {
    resize(400, 30);
    // 390 characters, more than 255, must arrive as one line.
    std::string wide = "<" + std::string(388, 'w') + ">";
    write(1, wide);
    write(29, "last");
    Shown shown = captureReport([] { reportVmFailure("failed"); });
    ASSERT_TRUE(shown.detailsDialog);
    EXPECT_EQ(shown.details, wide + "\r\nlast");
}

TEST_F(ConsoleCapture, BlankConsoleGivesAPlainReportAndIsClearedAllTheSame) {
    resize(80, 40);
    // A row of spaces counts as blank, so there are no details and the plain message box shows.
    write(7, "    ");
    Shown shown = captureReport([] { reportVmFailure("Unable to create JVM instance using %s", "jvm.dll"); });
    ASSERT_TRUE(shown.shown);
    EXPECT_FALSE(shown.detailsDialog);
    EXPECT_EQ(shown.text, "Unable to create JVM instance using jvm.dll");
    EXPECT_TRUE(isCleared(80, 40));
}

TEST_F(ConsoleCapture, NothingRedirectedMeansAPlainReportAndAnUntouchedConsole) {
    resize(80, 25);
    write(0, "kept");
    launcherConfig.stderrMode = 0;
    // "plain %d%%" with 100 becomes "plain 100%", so the message goes through printf-style
    // formatting.
    Shown shown = captureReport([] { reportVmFailure("plain %d%%", 100); });
    EXPECT_FALSE(shown.detailsDialog);
    EXPECT_EQ(shown.text, "plain 100%");
    EXPECT_FALSE(isCleared(80, 25));
}

TEST_F(ConsoleCapture, UnreadableScreenBufferIsAnInternalError) {
    // Reading the buffer has to fail here. TearDown puts the saved handle back.
    SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
    Shown shown = captureReport([] { reportVmFailure("never shown"); });
    EXPECT_FALSE(shown.detailsDialog);
    EXPECT_EQ(shown.text.rfind("Internal error RC0000042\n\nReason: ", 0), 0u) << shown.text;
}

class PipeCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so initialiseCaptureLock runs only once per process across all PipeCapture
        // tests.
        static bool lockReady = false;
        if (!lockReady) initialiseCaptureLock();
        lockReady = true;
        captureFromConsole = false;
        launcherConfig.stdoutMode = 2;
        launcherConfig.stderrMode = 0;
        // Each test starts with an empty buffer, a zero call count and the late line enabled.
        clearCapturedOutput();
        finishedPipes = 0;
        lateLineArrives = true;
    }
    void TearDown() override { launcherConfig.stdoutMode = 0; }
};

TEST_F(PipeCapture, CapturedOutputBecomesTheDetailsAndIsThenEmptied) {
    const char first[] = "Error occurred during initialization of VM\r\n";
    appendCapturedOutput(first, sizeof first - 1);
    Shown shown = captureReport([] { reportVmFailure("Unable to create JVM instance using %s", "jvm.dll"); });
    EXPECT_EQ(finishedPipes, 1);
    ASSERT_TRUE(shown.detailsDialog);
    // The late line comes after the earlier text, so the report finishes the pipe before it reads
    // the buffer.
    EXPECT_EQ(shown.details, "Error occurred during initialization of VM\r\nwritten just before the failure\r\n");
    EXPECT_EQ(capturedLength, 0);
    EXPECT_STREQ(capturedOutput, "");
}

TEST_F(PipeCapture, NoOutputGivesAPlainReport) {
    lateLineArrives = false;
    Shown shown = captureReport([] { reportVmFailure("Unable to create JVM instance using %s", "jvm.dll"); });
    EXPECT_EQ(finishedPipes, 1);
    EXPECT_FALSE(shown.detailsDialog);
    EXPECT_EQ(shown.text, "Unable to create JVM instance using jvm.dll");
}

TEST_F(PipeCapture, ServiceModeEchoesToStandardErrorUnchanged) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "kestrel-capture-echo.txt";
    // The duplicate keeps the original descriptor 2, so the redirection done by freopen can be
    // undone with _dup2.
    int saved = _dup(2);
    ASSERT_NE(freopen(path.c_str(), "w", stderr), nullptr);
    serviceMode = true;
    // The percent sequences must come back as written, so the echo is not formatted.
    const char line[] = "100% %s %d done\r\n";
    appendCapturedOutput(line, sizeof line - 1);
    // Turned off before stderr is restored, so later appends don't echo.
    serviceMode = false;
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    // Read back as the text stream it was written through.
    FILE* echoed = fopen(path.c_str(), "r");
    ASSERT_NE(echoed, nullptr);
    char text[64] = {};
    size_t length = fread(text, 1, sizeof text - 1, echoed);
    fclose(echoed);
    EXPECT_EQ(std::string(text, length), line);
    // In service mode the line is still stored in the capture buffer, as well as being echoed.
    EXPECT_STREQ(capturedOutput, line);
}

TEST_F(PipeCapture, ConcurrentAppendsKeepWholeLines) {
    std::vector<std::thread> writers;
    for (char name : {'a', 'b', 'c', 'd'}) {
        writers.emplace_back([name] {
            // Each line is 37 letters plus CRLF, 39 bytes.
            std::string line = std::string(37, name) + "\r\n";
            for (int i = 0; i < 500; ++i) appendCapturedOutput(line.data(), static_cast<int>(line.size()));
        });
    }
    for (std::thread& writer : writers) writer.join();
    std::string text(capturedOutput, capturedLength);
    // 4 writers × 500 lines × 39 bytes = 78,000 bytes, far more than the 8191 allowed. So appends
    // that don't fit must be refused whole, never cut, or the size would not be a multiple of 39.
    ASSERT_LE(text.size(), 8191u);
    ASSERT_EQ(text.size() % 39, 0u);
    for (size_t at = 0; at < text.size(); at += 39) {
        // Each 39-byte chunk has to be one writer's letter, so lines from different threads never
        // interleave.
        EXPECT_EQ(text.substr(at, 39), std::string(37, text[at]) + "\r\n") << at;
    }
}

} // namespace
