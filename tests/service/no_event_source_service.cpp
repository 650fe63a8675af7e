// A service whose event source cannot be registered: it runs the launcher's
// service runtime with a registration that fails with access denied.
#include <windows.h>

#include "config/launcher_config.h"
#include "service/service_runtime.h"

namespace {

void noProcessEndStep() {}

HANDLE WINAPI refuseEventSource(LPCSTR, LPCSTR) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    launcherConfig.serviceName = argv[1];
    registerServiceEventSource = refuseEventSource;
    runService(noProcessEndStep);
    return 0;
}
