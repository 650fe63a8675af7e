#include "advice/no_java.h"

#include <windows.h>
#include <objbase.h>

#include "config/launcher_config.h"
#include "state/service_state.h"
#include "ui/report.h"
#include "util/system_library_win.h"

namespace {

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using CoInitializeExFunction = HRESULT(WINAPI*)(LPVOID, DWORD);

// The shell may hand the address to a handler it starts through COM.
void initializeCom() {
    auto coInitializeEx = reinterpret_cast<CoInitializeExFunction>(
        reinterpret_cast<void*>(systemFunction("ole32.dll", "CoInitializeEx")));
    // A thread already initialized otherwise keeps its apartment, which
    // serves as well.
    if (coInitializeEx != nullptr) coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

} // namespace

bool openDownloadAddress(const char* address) {
    if (!isDownloadAddress(address)) return false;
    auto shellExecute = reinterpret_cast<ShellExecuteFunction>(
        reinterpret_cast<void*>(systemFunction("shell32.dll", "ShellExecuteA")));
    if (shellExecute == nullptr) return false;
    initializeCom();
    // Values above 32 mean the handler was started.
    return reinterpret_cast<INT_PTR>(shellExecute(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

void reportNoSuitableJava(const JavaNeed& need, bool offerDownload) {
    if (!errorsEnabled()) return;
    char needText[128];
    formatJavaNeed(needText, sizeof needText, need);
    char needLine[1024];
    formatBounded(needLine, sizeof needLine, launcherConfig.javaNeededMessage, needText);
    static char details[candidateLineLimit * candidateLineLength + 256];
    formatCandidateLines(details, sizeof details);

    const char* address = launcherConfig.downloadUrl;
    if (serviceMode || !offerDownload || !isDownloadAddress(address)) {
        showDetailsDialog(details, "%s\n%s", messageText(noJavaMessage), needLine);
        return;
    }
    char offer[4096];
    formatBounded(offer, sizeof offer, launcherConfig.downloadOfferMessage, address);
    if (askDetailsDialog(details, "%s\n%s\n%s", messageText(noJavaMessage), needLine, offer))
        openDownloadAddress(address);
}
