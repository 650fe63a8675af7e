#include "ui/report.h"

#include <cstdarg>

#include "state/service_state.h"

HANDLE eventSource = nullptr;

namespace {

// The thread-local slot that holds a non-zero value while the thread's errors
// are off; a thread that never touched it reads 0, errors on. Made by the
// first thread that turns its errors off: until then every thread reports.
constexpr DWORD noSlot = TLS_OUT_OF_INDEXES;
volatile LONG errorsOffSlot = static_cast<LONG>(noSlot);

DWORD errorsOffSlotIndex() {
    return static_cast<DWORD>(InterlockedCompareExchange(&errorsOffSlot, 0, 0));
}

DWORD makeErrorsOffSlot() {
    DWORD slot = errorsOffSlotIndex();
    if (slot != noSlot) return slot;
    DWORD made = TlsAlloc();
    if (made == noSlot) return noSlot;
    LONG previous = InterlockedCompareExchange(&errorsOffSlot, static_cast<LONG>(made), static_cast<LONG>(noSlot));
    if (previous == static_cast<LONG>(noSlot)) return made;
    // Another thread made it first.
    TlsFree(made);
    return static_cast<DWORD>(previous);
}

constexpr DWORD informationEventId = 0x40000001;
constexpr DWORD errorEventId = 0xC0000002;
constexpr int reportBufferSize = 8192;

// The system's text for code, with its line break; empty when it has none.
void systemErrorText(DWORD code, char* buffer, DWORD size) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, size, nullptr);
    if (length == 0) buffer[0] = '\0';
}

} // namespace

void setErrorsEnabled(bool enabled) {
    DWORD slot = enabled ? errorsOffSlotIndex() : makeErrorsOffSlot();
    // Without a slot errors stay on: a report too many, never one lost.
    if (slot != noSlot) TlsSetValue(slot, enabled ? nullptr : reinterpret_cast<void*>(1));
}

bool errorsEnabled() {
    DWORD slot = errorsOffSlotIndex();
    if (slot == noSlot) return true;
    // TlsGetValue sets the last error, which the caller may be about to report.
    DWORD error = GetLastError();
    bool off = TlsGetValue(slot) != nullptr;
    SetLastError(error);
    return !off;
}

void emitMessage(MessageKind kind, const char* text) {
    bool information = kind == MessageKind::information;
    if (!serviceMode) {
        if (information) showInfoBox(text);
        else showErrorBox(text);
        return;
    }
    if (eventSource == nullptr) return;
    const char* strings[1] = {text};
    ReportEventA(eventSource, information ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_ERROR_TYPE, 0,
                 information ? informationEventId : errorEventId, nullptr, 1, 0, strings, nullptr);
}

void reportInfo(const char* format, ...) {
    char text[reportBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(text, sizeof text, format, arguments);
    va_end(arguments);
    emitMessage(MessageKind::information, text);
}

void reportError(const char* format, ...) {
    if (!errorsEnabled()) return;
    char text[reportBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(text, sizeof text, format, arguments);
    va_end(arguments);
    emitMessage(MessageKind::error, text);
}

void reportLastError() {
    reportErrorCode(GetLastError());
}

void reportErrorCode(DWORD code) {
    if (!errorsEnabled()) return;
    char text[reportBufferSize];
    systemErrorText(code, text, sizeof text);
    emitMessage(MessageKind::error, text);
}

void reportSystemError(DWORD error, const char* format, ...) {
    if (!errorsEnabled()) return;
    char reason[4000];
    systemErrorText(error, reason, sizeof reason);
    char message[4096];
    va_list arguments;
    va_start(arguments, format);
    formatBoundedList(message, sizeof message, format, arguments);
    va_end(arguments);
    char text[reportBufferSize];
    formatBounded(text, sizeof text, "%s\n\nReason: %s", message, reason);
    emitMessage(MessageKind::error, text);
}

void showInfoBox(const char* text) {
    MessageBoxA(nullptr, text, "Information", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void showErrorBox(const char* text) {
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void centreWindow(HWND window) {
    RECT bounds;
    if (!GetWindowRect(window, &bounds)) return;
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    MoveWindow(window, x, y, width, height, TRUE);
}
