#include "advice/no_java.h"

#include <windows.h>

#include "config/launcher_config.h"
#include "service/service_state.h"
#include "ui/report.h"
#include "util/text_copy.h"

namespace {

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

// The shell is loaded only on this path: no start-up pays for it.
ShellExecuteFunction loadShellExecute() {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    if (length == 0 || length >= sizeof path) return nullptr;
    char library[MAX_PATH];
    if (!joinPath(library, sizeof library, path, "shell32.dll", PathSeparator::whereMissing)) return nullptr;
    HMODULE shell = LoadLibraryA(library);
    if (shell == nullptr) return nullptr;
    return reinterpret_cast<ShellExecuteFunction>(reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteA")));
}

} // namespace

bool openDownloadAddress(const char* address) {
    if (!isDownloadAddress(address)) return false;
    ShellExecuteFunction shellExecute = loadShellExecute();
    if (shellExecute == nullptr) return false;
    // Values above 32 mean the handler was started.
    return reinterpret_cast<INT_PTR>(shellExecute(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

void reportNoSuitableJava(const JavaNeed& need) {
    if (!errorsEnabled()) return;
    char needText[128];
    formatJavaNeed(needText, sizeof needText, need);
    char needLine[1024];
    formatBounded(needLine, sizeof needLine, launcherConfig.javaNeededMessage, needText);
    static char details[candidateLineLimit * candidateLineLength + 256];
    formatCandidateLines(details, sizeof details);

    const char* address = launcherConfig.downloadUrl;
    if (serviceMode || !isDownloadAddress(address)) {
        showDetailsDialog(details, "%s\n%s", messageText(noJavaMessage), needLine);
        return;
    }
    char offer[4096];
    formatBounded(offer, sizeof offer, launcherConfig.downloadOfferMessage, address);
    if (askDetailsDialog(details, "%s\n%s\n%s", messageText(noJavaMessage), needLine, offer))
        openDownloadAddress(address);
}
