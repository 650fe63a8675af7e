#include "window_probe.h"

namespace probe {

namespace {

struct EnumContext {
    DWORD processId;
    std::vector<WindowInfo>* windows;
};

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
    return controlText(box, 0xFFFF);
}

bool hasControl(HWND dialog, int controlId) {
    return GetDlgItem(dialog, controlId) != nullptr;
}

void pressButton(HWND dialog, int controlId) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

DWORD waitForExit(HANDLE process, DWORD timeoutMs) {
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
    std::string line = commandLine;
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, currentDirectory, &startup,
                          info) != FALSE;
}

std::string describeScreen() {
    std::string summary;
    for (const WindowInfo& window : topWindows(0)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window.handle, &owner);
        summary += "[" + window.className + "] \"" + window.title + "\" pid " + std::to_string(owner) + "\n";
    }
    return summary.empty() ? "no visible windows\n" : summary;
}

} // namespace probe
