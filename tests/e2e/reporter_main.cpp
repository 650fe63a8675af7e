// Reports from inside a process, as the launcher's subsystems do:
//   reporter service          service mode: info, error, system error, a
//                             details report and the no-runtime report (with
//                             a download address) go to the event log; no
//                             window
//   reporter dialog AREA DONE shows dialog 101, writes the screen rectangle
//                             of its message area to AREA, and closes it once
//                             DONE exists (or after 20 s)
// Exit code 0 when everything behaved, else a small number naming the fault.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "advice/no_java.h"
#include "config/launcher_config.h"
#include "state/service_state.h"
#include "tests/probe/window_probe.h"
#include "ui/report.h"
#include "ui/resource_ids.h"

extern HINSTANCE moduleInstance;

namespace {

// Runs report on a thread; a report that shows a window never returns by
// itself, so one that is still busy after the timeout showed something.
bool returnsWithoutWindow(LPTHREAD_START_ROUTINE report) {
    HANDLE thread = CreateThread(nullptr, 0, report, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    bool returned = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (!returned || !probe::topWindows(GetCurrentProcessId()).empty()) {
        fprintf(stderr, "a window appeared:\n%s", probe::describeScreen().c_str());
        return false;
    }
    return true;
}

DWORD WINAPI serviceReports(void*) {
    reportInfo("Service installed: %s", "100%s done");
    reportError("Error accessing file/directory: %s", "C:\\50%d\\x");
    reportSystemError(ERROR_FILE_NOT_FOUND, "Internal error RC%06d", 3);
    showDetailsDialog("first line\r\nsecond line", "Error invoking method: %s", "main");
    forgetCandidateLines();
    keepCandidateLine("C:\\jdk-11\\bin: Java 11.0.21, older than this application needs");
    reportNoSuitableJava(JavaNeed{17, 0, 64}, true);
    setErrorsEnabled(false);
    reportError("dropped error");
    reportSystemError(ERROR_FILE_NOT_FOUND, "dropped system error");
    reportInfo("information while errors are off");
    setErrorsEnabled(true);
    return 0;
}

int serviceMain() {
    static char noJava[] = "Unable to locate suitable Java Runtime Environment on this machine.";
    static char needed[] = "This application needs %s.";
    static char address[] = "https://java.example/get";
    static char offer[] = "Do you want to open %s to download Java?";
    launcherConfig.messages[(noJavaMessage - firstMessageId) / 16] = noJava;
    launcherConfig.javaNeededMessage = needed;
    launcherConfig.downloadUrl = address;
    launcherConfig.downloadOfferMessage = offer;
    serviceMode = true;
    eventSource = RegisterEventSourceA(nullptr, "KestrelE2E");
    if (eventSource == nullptr) return 2;
    fflush(stdout);
    bool quiet = returnsWithoutWindow(serviceReports);
    DeregisterEventSource(eventSource);
    return quiet ? 0 : 3;
}

DWORD WINAPI showDialog(void*) {
    showDetailsDialog("details\r\nline two", "Error accessing file/directory: %s",
                      "C:\\Program Files\\Kestrel Example Application\\deeply\\nested\\folder\\"
                      "with\\many\\levels\\of\\directories\\and\\a\\rather\\long\\name\\application-settings.ini");
    return 0;
}

int dialogMain(const char* areaFile, const char* doneFile) {
    moduleInstance = GetModuleHandleA(nullptr);
    HANDLE thread = CreateThread(nullptr, 0, showDialog, nullptr, 0, nullptr);
    if (thread == nullptr) return 2;
    DWORD start = GetTickCount();
    while (detailsDialogWindow == nullptr && GetTickCount() - start < 10000) Sleep(10);
    HWND dialog = detailsDialogWindow;
    if (dialog == nullptr) return 3;
    probe::bringToTop(dialog);
    RECT area;
    GetWindowRect(GetDlgItem(dialog, detailsMessageArea), &area);
    RECT whole;
    GetWindowRect(dialog, &whole);
    probe::captureSettledPixels(whole);
    FILE* file = fopen(areaFile, "w");
    if (file == nullptr) return 4;
    fprintf(file, "%ldx%ld+%ld+%ld %ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left,
            area.top, whole.right - whole.left, whole.bottom - whole.top, whole.left, whole.top);
    fclose(file);
    start = GetTickCount();
    while (GetFileAttributesA(doneFile) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 20000) Sleep(20);
    probe::pressButton(dialog, IDOK);
    bool closed = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return closed && detailsDialogWindow == nullptr ? 0 : 5;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "service") == 0) return serviceMain();
    if (argc == 4 && strcmp(argv[1], "dialog") == 0) return dialogMain(argv[2], argv[3]);
    fprintf(stderr, "usage: reporter service | dialog AREA DONE\n");
    return 1;
}
