/*
 * Finds the visible top-level windows of a process by enumerating them into a list, and drives
 * dialogs by posting the messages a click, key press or close box would send. Callers then poll
 * with short sleeps until the effect shows or a limit passes. Every timed loop takes GetTickCount
 * differences in DWORD arithmetic, which stays right across the counter's wrap. Screen captures go
 * through a 32-bit DIB section. runLinuxCommand tells the end of a shell command under Wine by a
 * marker file it polls.
 */
#include "window_probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace probe {

namespace {

// Carries the process filter and the output list through EnumWindows' single LPARAM. It can live
// on topWindows' stack because EnumWindows returns only after its last callback.
struct EnumContext {
    DWORD processId;
    std::vector<WindowInfo>* windows;
};

// Returns TRUE on every path, so enumeration never stops early. A processId of 0 keeps every
// process's windows.
BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) {
    auto* context = reinterpret_cast<EnumContext*>(parameter);
    if (!IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (context->processId != 0 && owner != context->processId) return TRUE;
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    context->windows->push_back({window, className, windowText(window)});
    return TRUE;
}

} // namespace

std::vector<WindowInfo> topWindows(DWORD processId) {
    std::vector<WindowInfo> windows;
    EnumContext context{processId, &windows};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&context));
    return windows;
}

HWND waitForWindow(DWORD processId, const char* title, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    // A do-while, so a timeout of 0 still scans once. The first window whose title matches exactly
    // wins.
    do {
        for (const WindowInfo& window : topWindows(processId)) {
            if (title == nullptr || window.title == title) return window.handle;
        }
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

std::string windowText(HWND window) {
    LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    // One byte more than the length, for the NUL that WM_GETTEXT writes. Resizing to the count
    // copied drops that NUL, and also trims the text if it shrank between the two messages. For
    // example, "OK" gives length 2, a 3-byte buffer and 2 copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string controlText(HWND dialog, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    return control != nullptr ? windowText(control) : std::string();
}

std::string messageBoxText(HWND box) {
    // Dialog 101 holds its message in control 1001; its "Details:" label has
    // the id 0xFFFF of a message box's text.
    if (GetDlgItem(box, 1001) != nullptr) return controlText(box, 1001);
    return controlText(box, 0xFFFF);
}

bool hasControl(HWND dialog, int controlId) {
    return GetDlgItem(dialog, controlId) != nullptr;
}

void pressButton(HWND dialog, int controlId) {
    // Posted, not sent, so the caller returns at once even when the handler ends the dialog or
    // opens another. A missing control gives a null lParam, but the command still reaches the
    // dialog.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

HWND focusedControl(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus != nullptr) return info.hwndFocus;
    return dialog;
}

void pressKey(HWND dialog, UINT virtualKey) {
    HWND target = focusedControl(dialog);
    // The scan code fills bits 16 to 23 and bit 0 holds a repeat count of 1. Key-up also sets bit
    // 30 (the key was down) and bit 31 (released). For Escape, scan code 1, that gives 0x00010001
    // down and 0xC0010001 up.
    LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16;
    PostMessageA(target, WM_KEYDOWN, virtualKey, scanCode | 1);
    PostMessageA(target, WM_KEYUP, virtualKey, scanCode | 1 | (1u << 30) | (1u << 31));
}

void pressAltF4(HWND dialog) {
    HWND target = focusedControl(dialog);
    // Bit 29 is the context code: Alt is held.
    LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyA(VK_F4, 0)) << 16;
    // System-key messages, so default handling turns Alt+F4 into a close command as with a real
    // key.
    PostMessageA(target, WM_SYSKEYDOWN, VK_F4, scanCode | 1 | (1 << 29));
    PostMessageA(target, WM_SYSKEYUP, VK_F4, scanCode | 1 | (1 << 29) | (1u << 30) | (1u << 31));
}

void pressCloseBox(HWND window) {
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool waitUntilGone(HWND window, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    // Checked before the clock, so a window already gone gives true even with a timeout of 0. A
    // hidden window counts as gone.
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

std::vector<std::string> closeNewDialogs(DWORD processId, std::vector<HWND>& pressed) {
    constexpr DWORD goneTimeoutMs = 10000;
    std::vector<std::string> texts;
    for (const WindowInfo& window : topWindows(processId)) {
        if (window.className != "#32770") continue;
        if (std::find(pressed.begin(), pressed.end(), window.handle) != pressed.end()) continue;
        // Recorded before the wait, whose result is ignored, so a dialog still showing after 10 s
        // is never pressed again. Only windows in the list taken at the start are handled; one
        // appearing meanwhile is left for the next call.
        pressed.push_back(window.handle);
        texts.push_back(messageBoxText(window.handle));
        pressButton(window.handle, IDOK);
        waitUntilGone(window.handle, goneTimeoutMs);
    }
    return texts;
}

bool isControlVisible(HWND dialog, int controlId) {
    HWND control = GetDlgItem(dialog, controlId);
    // Reads the control's own WS_VISIBLE bit, so a control counts as visible even while its dialog
    // is hidden.
    return control != nullptr && (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

BITMAPINFO pixelBitmapFormat(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the top row. At 32 bits a row is width
    // * 4 bytes with no padding, so the pixels read as one flat array.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

std::vector<unsigned> capturePixels(const RECT& area) {
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    std::vector<unsigned> pixels;
    if (width <= 0 || height <= 0) return pixels;
    BITMAPINFO format = pixelBitmapFormat(width, height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
        // Finishes GDI's batched work so the copy has reached bits before they are read.
        GdiFlush();
        const unsigned* row = static_cast<const unsigned*>(bits);
        pixels.assign(row, row + static_cast<size_t>(width) * static_cast<size_t>(height));
        // Clears the unused top byte of each BI_RGB pixel, leaving 0x00RRGGBB, so captures compare
        // by colour alone. A 10 by 5 area yields 50 values, with pixel (x, y) at y * 10 + x.
        for (unsigned& pixel : pixels) pixel &= 0xFFFFFF;
        // Selected out before DeleteObject, which can't delete a bitmap still selected into a DC.
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::vector<unsigned> captureSettledPixels(const RECT& area) {
    std::vector<unsigned> pixels = capturePixels(area);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000) {
        Sleep(20);
        std::vector<unsigned> again = capturePixels(area);
        // Each capture is compared with the one before it, so the result is the last capture,
        // settled or not.
        if (again == pixels) break;
        pixels = again;
    }
    return pixels;
}

void bringToTop(HWND window) {
    // Topmost without moving, sizing or activating, so keyboard focus stays put. RDW_UPDATENOW
    // paints the window and its children before returning.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

DWORD waitForExit(HANDLE process, DWORD timeoutMs) {
    // Any result but WAIT_OBJECT_0, timeout or failure, ends the process with code 1 and waits up
    // to 5 s more. STILL_ACTIVE (259) is returned in place of any exit code.
    if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
        return STILL_ACTIVE;
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

bool startProcess(const std::string& commandLine, const char* currentDirectory, PROCESS_INFORMATION* info) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // CreateProcessA takes a writable command line, so a copy is passed. No handles are inherited,
    // and the caller closes the two handles left in info.
    std::string line = commandLine;
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, currentDirectory, &startup,
                          info) != FALSE;
}

std::string linuxPath(const std::string& windowsPath) {
    std::string path = windowsPath;
    // Only a Z: or z: prefix is removed. For example, Z:\tmp\a becomes /tmp/a, while C:\x becomes
    // C:/x.
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') path.erase(0, 2);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

int runLinuxCommand(const std::string& command, DWORD timeoutMs) {
    // The current directory, on Wine's Z: drive, holds the hand-over files.
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    char doneFile[MAX_PATH];
    // With 0, GetTempFileNameA picks a unique name and creates the file. It is removed at once, so
    // the name exists again only when the shell writes it.
    if (GetTempFileNameA(directory, "lx", 0, doneFile) == 0) return -1;
    DeleteFileA(doneFile);
    // The subshell lets the echo run even if the command exits. $? is its status, written with a
    // newline to the single-quoted marker path.
    std::string script = "(" + command + "); echo $? > '" + linuxPath(doneFile) + "'";
    // Hand the script over in a file: no quoting of it on the command line.
    std::string scriptFile = std::string(doneFile) + ".sh";
    FILE* file = fopen(scriptFile.c_str(), "wb");
    if (file == nullptr) return -1;
    fputs(script.c_str(), file);
    fclose(file);
    std::string line = "Z:\\bin\\sh \"" + linuxPath(scriptFile) + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        DeleteFileA(scriptFile.c_str());
        return -1;
    }
    if (info.hThread != nullptr) CloseHandle(info.hThread);
    if (info.hProcess != nullptr) CloseHandle(info.hProcess);
    int status = -1;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        std::string done = readFile(doneFile);
        // Only the newline proves the echo finished. An empty or partly written file means keep
        // polling; "3\n" parses to 3.
        if (!done.empty() && done.back() == '\n') {
            status = atoi(done.c_str());
            break;
        }
        Sleep(10);
    }
    // Both files are removed on success and on timeout alike. The -1 for no status can't collide
    // with a shell status, which runs from 0 to 255.
    DeleteFileA(doneFile);
    DeleteFileA(scriptFile.c_str());
    return status;
}

std::string readFile(const std::string& path) {
    std::string content;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return content;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, count);
    fclose(file);
    return content;
}

std::string describeScreen() {
    std::string summary;
    for (const WindowInfo& window : topWindows(0)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window.handle, &owner);
        summary += "[" + window.className + "] \"" + window.title + "\" pid " + std::to_string(owner) + "\n";
    }
    // Each line reads [class] "title" pid N. processId 0 lists the windows of every process.
    return summary.empty() ? "no visible windows\n" : summary;
}

} // namespace probe
