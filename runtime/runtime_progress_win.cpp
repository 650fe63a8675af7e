/*
 * Shows a delayed progress window from its own thread while the runtime unpacks.
 * startRuntimeProgress creates a manual-reset event and the thread. The thread waits
 * progressDelayMs and gives up if the event fires or a splash is up; otherwise it creates a popup
 * and pumps messages until the event is set. The unpacking side adds bytes with an interlocked
 * add, and a timer repaints the bar from bytesDone and bytesTotal. endRuntimeProgress sets the
 * event, waits for the thread to finish and closes both handles.
 */
#include "runtime/runtime_progress_win.h"

#include <windows.h>

#include <cwchar>

#include "ui/report.h"
#include "ui/splash.h"

namespace {

constexpr DWORD progressDelayMs = 500;
constexpr UINT repaintMs = 50;
constexpr int windowWidth = 360;
constexpr int windowHeight = 110;
constexpr wchar_t progressClass[] = L"KestrelRuntimeProgress";

// Bytes written so far; runtimes stay far below 4 GB unpacked.
volatile LONG bytesDone = 0;
// Set before the thread is created and only read by that thread afterwards.
uint64_t bytesTotal = 0;
// Manual-reset, so both the delay wait and the message wait see it once it is set.
HANDLE doneEvent = nullptr;
HANDLE progressThreadHandle = nullptr;
// The window title: at most 127 characters plus the terminator.
wchar_t applicationName[128];

// ProductName of the version resource, or the executable's name without .exe.
void readApplicationName() {
    // Version resource 1 (type 16 is RT_VERSION) of this executable.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    const wchar_t key[] = L"ProductName";
    if (found != nullptr) {
        const unsigned char* data = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
        size_t size = SizeofResource(nullptr, found);
        // Scans every 2 bytes for the UTF-16 key together with its terminator, because sizeof key
        // includes the L'\0'.
        for (size_t at = 0; data != nullptr && at + sizeof key + 4 <= size; at += 2) {
            if (memcmp(data + at, key, sizeof key) != 0) continue;
            // Version blocks align values to 4 bytes: a key at offset 6 with sizeof key 24 gives
            // (6 + 24 + 3) & ~3 = 32.
            size_t value = (at + sizeof key + 3) & ~static_cast<size_t>(3);
            size_t length = 0;
            while (length + 1 < 128 && value + 2 * length + 2 <= size) {
                // Built byte by byte, so an odd or unaligned offset reads correctly.
                wchar_t c = static_cast<wchar_t>(data[value + 2 * length] | data[value + 2 * length + 1] << 8);
                if (c == L'\0') break;
                applicationName[length++] = c;
            }
            applicationName[length] = L'\0';
            // An empty value keeps the scan going for a later match before falling back to the
            // file name.
            if (length > 0) return;
        }
    }
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = path;
    for (DWORD i = 0; i < length; ++i) {
        if (path[i] == L'\\' || path[i] == L'/') name = path + i + 1;
    }
    // wcsncpy leaves no terminator when the name has 127 or more characters, hence the explicit
    // one.
    wcsncpy(applicationName, name, 127);
    applicationName[127] = L'\0';
    wchar_t* dot = wcsrchr(applicationName, L'.');
    // Cuts at the last dot, so "app.v2.exe" becomes "app.v2".
    if (dot != nullptr) *dot = L'\0';
}

void paintProgress(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT text = {16, 12, client.right - 16, 34};
    DrawTextW(dc, L"Preparing the Java runtime for its first start\x2026", -1, &text,
              DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    RECT bar = {16, 42, client.right - 16, 60};
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&bar, -2, -2);
    // Read through uint32_t so that counts past the signed LONG range still come out positive.
    uint64_t done = static_cast<uint32_t>(bytesDone);
    // The bar is full when done reaches the total or the total is zero; with a 200-pixel inner
    // width, 25 of 100 MB fills 50 pixels.
    if (bytesTotal > 0 && done < bytesTotal) bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * done / bytesTotal);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    EndPaint(window, &paint);
}

LRESULT CALLBACK progressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintProgress(window);
        return 0;
    case WM_TIMER:
        // No erase is needed because paintProgress fills the whole client area itself.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_CLOSE:
        // The unpacking goes on; the window goes when it ends.
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND createProgressWindow() {
    readApplicationName();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = progressWndProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // IDC_APPSTARTING
    windowClass.lpszClassName = progressClass;
    RegisterClassW(&windowClass);
    int x = (GetSystemMetrics(SM_CXSCREEN) - windowWidth) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - windowHeight) / 2;
    HWND window = CreateWindowExW(WS_EX_TOPMOST, progressClass, applicationName, WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                  x, y, windowWidth, windowHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    // Timer 1 drives the periodic repaint through WM_TIMER.
    if (window != nullptr) SetTimer(window, 1, repaintMs, nullptr);
    return window;
}

DWORD WINAPI progressThread(LPVOID) {
    // Leaves without a window when the event fires within the delay or when a splash is up.
    if (WaitForSingleObject(doneEvent, progressDelayMs) != WAIT_TIMEOUT || splashWindow != nullptr) return 0;
    HWND window = createProgressWindow();
    if (window == nullptr) return 0;
    // Wakes for messages or the event; WAIT_OBJECT_0 means the event, which ends the loop.
    while (MsgWaitForMultipleObjects(1, &doneEvent, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    // Destroyed on the thread that created it, which is where the window must be destroyed.
    DestroyWindow(window);
    return 0;
}

} // namespace

void startRuntimeProgress(uint64_t totalBytes) {
    // Reset before the thread starts, so a second unpacking starts its bar from zero.
    bytesDone = 0;
    bytesTotal = totalBytes;
    doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (doneEvent == nullptr) return;
    // Should this fail, endRuntimeProgress still sets and closes the event.
    progressThreadHandle = CreateThread(nullptr, 0, progressThread, nullptr, 0, nullptr);
}

// Called from the unpacking thread while paintProgress reads the counter on the progress thread,
// hence the interlocked add.
void noteRuntimeProgress(size_t bytes) { InterlockedExchangeAdd(&bytesDone, static_cast<LONG>(bytes)); }

void endRuntimeProgress() {
    // Nothing was started when the event could not be made.
    if (doneEvent == nullptr) return;
    SetEvent(doneEvent);
    if (progressThreadHandle != nullptr) {
        // Waiting first keeps the thread from waiting on an event handle that has already been
        // closed.
        WaitForSingleObject(progressThreadHandle, INFINITE);
        CloseHandle(progressThreadHandle);
        progressThreadHandle = nullptr;
    }
    CloseHandle(doneEvent);
    doneEvent = nullptr;
}

void bringRuntimeProgressForward() {
    // Looks the window up by class name only, so a window of this class from any process is found.
    HWND window = FindWindowW(progressClass, nullptr);
    if (window != nullptr) SetForegroundWindow(window);
}
