#include "ui/failure_report.h"

#include <cstdarg>
#include <cstdlib>

#include "config/launcher_config.h"
#include "ui/capture_buffer.h"
#include "ui/capture_pipe.h"
#include "ui/captured_output.h"
#include "ui/console_text.h"
#include "ui/internal_error.h"
#include "util/handle_win.h"
#include "util/multibyte_text.h"

namespace {

void reportConsoleFailure(const char* message) {
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        reportInternalError(InternalError::consoleInfo, GetLastError());
        return;
    }
    GrowableString text = {};
    bool read = readConsoleText(console, info.dwSize, &text);
    HeldMemory<char> captured(text.buffer);
    if (!read) return;
    if (text.length > 0) showDetailsDialog(captured.get(), "%s", message);
    else reportError("%s", message);
    // Only once the dialog is closed: the next report starts from a clean screen.
    clearConsoleBuffer(console, info.dwSize, info.wAttributes);
}

void reportPipeFailure(const char* message) {
    finishOutputPipe();
    // The reader has ended, so the buffer is read without the lock.
    if (capturedLength > 0) {
        showDetailsDialog(capturedOutput, "%s", message);
        clearCapturedOutput();
    } else {
        reportError("%s", message);
    }
}

// One screen row in the code page, from cells read as UTF-16. A cell that
// never held a character reads as NUL: it is blank like a space. A wide
// character fills two cells, the second marked as its trailing half.
int wideRowText(const CHAR_INFO* cells, int width, WCHAR* units, char* line, int lineSize) {
    int count = 0;
    for (int c = 0; c < width; ++c) {
        if (cells[c].Attributes & COMMON_LVB_TRAILING_BYTE) continue;
        units[count++] = cells[c].Char.UnicodeChar ? cells[c].Char.UnicodeChar : L' ';
    }
    if (count == 0) return 0;
    return WideCharToMultiByte(CP_ACP, 0, units, count, line, lineSize, nullptr, nullptr);
}

// One screen row from cells read in the code page: a byte a cell, the two
// bytes of a double-byte character in its two cells.
int narrowRowText(const CHAR_INFO* cells, int width, char* line) {
    for (int c = 0; c < width; ++c) line[c] = cells[c].Char.AsciiChar ? cells[c].Char.AsciiChar : ' ';
    return width;
}

} // namespace

bool readConsoleText(HANDLE console, COORD size, GrowableString* text) {
    int width = size.X;
    int height = size.Y;
    if (width <= 0 || height <= 0) return true;
    // A UTF-8 character takes up to three bytes, more than a cell holds, so
    // only then are the cells read as UTF-16 (a call Windows 9x, whose code
    // pages never are UTF-8, does not have) and converted by row.
    bool wide = multibyteKind() == MultibyteKind::utf8;
    int rowsPerRead = consoleRowsPerRead(width);
    HeldMemory<CHAR_INFO> cells(
        static_cast<CHAR_INFO*>(calloc(static_cast<size_t>(width) * rowsPerRead, sizeof(CHAR_INFO))));
    HeldMemory<WCHAR> units(wide ? static_cast<WCHAR*>(calloc(static_cast<size_t>(width), sizeof(WCHAR))) : nullptr);
    int lineSize = wide ? 3 * width : width;
    HeldMemory<char> line(static_cast<char*>(calloc(static_cast<size_t>(lineSize), 1)));
    if (!cells.held() || (wide && !units.held()) || !line.held()) {
        reportInternalError(InternalError::consoleRead, ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (int row = 0, remaining = height; remaining > 0;) {
        int count = remaining < rowsPerRead ? remaining : rowsPerRead;
        SMALL_RECT region = {0, static_cast<SHORT>(row), static_cast<SHORT>(width - 1),
                             static_cast<SHORT>(row + count - 1)};
        COORD blockSize = {static_cast<SHORT>(width), static_cast<SHORT>(count)};
        BOOL read = wide ? ReadConsoleOutputW(console, cells.get(), blockSize, COORD{0, 0}, &region)
                         : ReadConsoleOutputA(console, cells.get(), blockSize, COORD{0, 0}, &region);
        if (!read) {
            reportInternalError(InternalError::consoleRead, GetLastError());
            return false;
        }
        for (int r = 0; r < count; ++r) {
            const CHAR_INFO* rowCells = cells.get() + static_cast<size_t>(r) * width;
            int length = wide ? wideRowText(rowCells, width, units.get(), line.get(), lineSize)
                              : narrowRowText(rowCells, width, line.get());
            appendConsoleRow(text, line.get(), length);
        }
        remaining -= count;
        row += count;
    }
    return true;
}

bool clearConsoleBuffer(HANDLE console, COORD size, WORD attributes) {
    DWORD cellCount = static_cast<DWORD>(size.X) * static_cast<DWORD>(size.Y);
    DWORD written;
    if (!FillConsoleOutputCharacterA(console, ' ', cellCount, COORD{0, 0}, &written)) {
        reportInternalError(InternalError::consoleClear, GetLastError());
        return false;
    }
    if (!FillConsoleOutputAttribute(console, attributes, cellCount, COORD{0, 0}, &written)) {
        reportInternalError(InternalError::consoleColours, GetLastError());
        return false;
    }
    return true;
}

void reportVmFailure(const char* format, ...) {
    char message[8192];
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(message, sizeof message, format, arguments);
    va_end(arguments);

    if (launcherConfig.stdoutMode == 0 && launcherConfig.stderrMode == 0) {
        reportError("%s", message);
        return;
    }
    if (captureFromConsole) reportConsoleFailure(message);
    else reportPipeFailure(message);
}
