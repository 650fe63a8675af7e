/*
 * Installs and removes the service through the service manager and the registry. installService
 * runs a fixed chain: the executable's path, the check that its location is protected, the command
 * line, the service entry, the event-log source, the description and the recovery settings. Each
 * step reports its own failure, and the chain stops there, keeping what earlier steps wrote. The
 * registry value writers only open an existing key, so each value's key must exist before they
 * run.
 */
#include "service/service_install.h"

#include <cstdlib>
#include <cstring>

#include "config/launcher_config.h"
#include "service/install_location_win.h"
#include "service/service_rules.h"
#include "ui/report.h"
#include "util/handle_win.h"
#include "util/module_path_win.h"
#include "util/text_copy.h"

namespace {

constexpr char servicesKey[] = "SYSTEM\\CurrentControlSet\\Services";
constexpr char eventSourcesKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";
// The event-type bits 1, 2 and 4 added together.
constexpr DWORD eventTypesSupported = 7; // error, warning and information

// Large enough for the quoted executable path, the switch, a name of the
// service manager's longest and a long description.
constexpr size_t commandLineSize = 8192;
// The longer base key is 54 characters; with a separator, a 256-character name and the terminator
// the path needs 312 bytes, so names that pass isServiceNameUsable fit.
constexpr size_t keyPathSize = 512;

// The executable's path, reported like the other start-up steps when it
// can't be read whole.
bool readServiceExecutablePath(char* path, size_t size) {
    if (readExecutablePath(path, size)) return true;
    reportSystemError(GetLastError(), messageText(fileAccessMessage), "CURRENT_EXE");
    return false;
}

bool buildCommandLine(char* commandLine, const char* executablePath, const char* name, const char* description) {
    // ServiceValues holds char*, but buildServiceCommandLine takes it as const and only reads the
    // texts.
    ServiceValues values{const_cast<char*>(name), const_cast<char*>(description),
                         launcherConfig.serviceManualStart};
    // Only when the name comes from the command line are name, description and start mode written
    // into it, so the started service reads them back from the same slots through
    // takeServiceValues.
    if (buildServiceCommandLine(commandLine, commandLineSize, executablePath, launcherConfig.serviceSwitch,
                                launcherConfig.serviceNameFromCommandLine ? &values : nullptr))
        return true;
    // One byte of the buffer holds the terminator, so 8191 characters is the most that fits.
    reportError("The service command line would be longer than %u characters.",
                static_cast<unsigned>(commandLineSize - 1));
    return false;
}

bool keyPath(char* path, const char* base, const char* name) {
    if (joinPath(path, keyPathSize, base, name, PathSeparator::always)) return true;
    reportError("Registry key path too long: %s\\%s", base, name);
    return false;
}

// The registry steps report the status they failed with.
bool registryStepOk(LONG status) {
    if (status == ERROR_SUCCESS) return true;
    // A registry status is a Win32 error code, so it goes to the same report as GetLastError
    // values.
    reportErrorCode(static_cast<DWORD>(status));
    return false;
}

// One action, which the service manager repeats for every later crash.
bool writeRestartAction(SC_HANDLE service, const ServiceRecovery& recovery) {
    SC_ACTION restart = {SC_ACTION_RESTART, recovery.restartDelayMs};
    // The reset period, no reboot message, no command, and a list of exactly one action.
    SERVICE_FAILURE_ACTIONSA actions = {recovery.resetPeriodSeconds, nullptr, nullptr, 1, &restart};
    if (ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &actions)) return true;
    reportLastError();
    return false;
}

bool writeDelayedStart(SC_HANDLE service) {
    SERVICE_DELAYED_AUTO_START_INFO delayed = {TRUE};
    if (ChangeServiceConfig2A(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &delayed)) return true;
    reportLastError();
    return false;
}

// The optional recovery settings, last, so that a system that refuses one
// still has a complete entry; nothing is written while they are off. A
// restart action needs the right to start the service as well.
bool writeRecoverySettings(const char* name) {
    const LauncherConfig& config = launcherConfig;
    ServiceRecovery recovery = serviceRecovery(config.serviceRestartOnFailure, config.serviceRestartDelay,
                                               config.serviceFailureReset, config.serviceDelayedAutoStart,
                                               config.serviceManualStart);
    // Neither setting on: success without opening the service manager at all.
    if (!recovery.restart && !recovery.delayedAutoStart) return true;
    HeldServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    // When the manager cannot be opened the service stays unheld, and the report below gives
    // OpenSCManagerA's error.
    HeldServiceHandle service(
        manager.held() ? OpenServiceA(manager.get(), name, SERVICE_CHANGE_CONFIG | SERVICE_START) : nullptr);
    if (!service.held()) {
        reportLastError();
        return false;
    }
    // Short-circuit: a refused restart action skips the delayed start, and only the first refusal
    // is reported.
    return (!recovery.restart || writeRestartAction(service.get(), recovery)) &&
           (!recovery.delayedAutoStart || writeDelayedStart(service.get()));
}

bool createServiceEntry(const char* name, const char* commandLine) {
    HeldServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.held()) {
        reportLastError();
        return false;
    }
    // A null list means the service depends on nothing.
    char* dependencies = nullptr;
    if (launcherConfig.serviceDependencies[0] != '\0') {
        // For "a;b" this is 5 bytes: a, zero, b, zero, zero.
        dependencies = static_cast<char*>(malloc(dependencyListSize(launcherConfig.serviceDependencies)));
        if (dependencies == nullptr) {
            reportErrorCode(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        buildDependencyList(launcherConfig.serviceDependencies, dependencies);
    }
    DWORD type = SERVICE_WIN32_OWN_PROCESS;
    if (launcherConfig.serviceInteractive) type |= SERVICE_INTERACTIVE_PROCESS;
    DWORD start = launcherConfig.serviceManualStart ? SERVICE_DEMAND_START : SERVICE_AUTO_START;
    // The display name is the service name; no account is given, so the service manager runs it as
    // LocalSystem.
    HeldServiceHandle service(CreateServiceA(manager.get(), name, name, SERVICE_ALL_ACCESS, type, start,
                                               SERVICE_ERROR_NORMAL, commandLine, nullptr, nullptr, dependencies,
                                               nullptr, nullptr));
    // Taken before free, so the report names CreateServiceA's error rather than anything free
    // leaves behind.
    DWORD error = GetLastError();
    free(dependencies);
    if (!service.held()) {
        reportErrorCode(error);
        return false;
    }
    return true;
}

bool registerEventSource(const char* name, const char* executablePath) {
    char path[keyPathSize];
    // The key is created first because the two value writes only open an existing key.
    return keyPath(path, eventSourcesKey, name) &&
           registryStepOk(createRegistryKey(HKEY_LOCAL_MACHINE, path)) &&
           registryStepOk(writeRegistryExpandString(HKEY_LOCAL_MACHINE, path, "EventMessageFile", executablePath)) &&
           registryStepOk(writeRegistryDword(HKEY_LOCAL_MACHINE, path, "TypesSupported", eventTypesSupported));
}

bool writeDescription(const char* name, const char* description) {
    // An empty description writes nothing and counts as success.
    if (description[0] == '\0') return true;
    char path[keyPathSize];
    return keyPath(path, servicesKey, name) &&
           registryStepOk(writeRegistryExpandString(HKEY_LOCAL_MACHINE, path, "Description", description));
}

LONG writeRegistryValue(HKEY root, const char* path, const char* valueName, DWORD type, const void* data,
                        DWORD size) {
    HeldKey key;
    // Opened, not created: a missing key fails here with its status.
    LONG status = RegOpenKeyExA(root, path, 0, KEY_WRITE, key.receive());
    if (status != ERROR_SUCCESS) return status;
    return RegSetValueExA(key.get(), valueName, 0, type, static_cast<const BYTE*>(data), size);
}

} // namespace

// The service is opened only to learn whether it exists; any other error, including failing to
// open the manager, counts as unknown.
int isServiceInstalled(const char* name) {
    HeldServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager.held()) return -1;
    HeldServiceHandle service(OpenServiceA(manager.get(), name, SERVICE_QUERY_CONFIG));
    if (service.held()) return 1;
    return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? 0 : -1;
}

// The location check comes before anything is written, and the service entry, which creates its
// key under Services, comes before the description written into that key.
int installService(const char* name, const char* description) {
    char executablePath[MAX_PATH];
    char commandLine[commandLineSize];
    if (!readServiceExecutablePath(executablePath, sizeof executablePath)) return -1;
    if (!installLocationProtected(executablePath)) return -1;
    if (!buildCommandLine(commandLine, executablePath, name, description)) return -1;
    if (!createServiceEntry(name, commandLine)) return -1;
    if (!registerEventSource(name, executablePath)) return -1;
    if (!writeDescription(name, description)) return -1;
    if (!writeRecoverySettings(name)) return -1;
    return 0;
}

int removeService(const char* name) {
    HeldServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager.held()) {
        reportLastError();
        return -1;
    }
    HeldServiceHandle service(OpenServiceA(manager.get(), name, DELETE));
    // Whichever of OpenServiceA and DeleteService failed sets the error that is reported.
    if (!service.held() || !DeleteService(service.get())) {
        reportLastError();
        return -1;
    }
    return 0;
}

LONG createRegistryKey(HKEY root, const char* path) {
    HeldKey key;
    // An existing key is opened instead, which also returns ERROR_SUCCESS, so registering the same
    // source again is not an error.
    return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.receive(),
                           nullptr);
}

LONG writeRegistryExpandString(HKEY root, const char* path, const char* valueName, const char* text) {
    // The size counts the terminating zero, as REG_EXPAND_SZ data requires.
    return writeRegistryValue(root, path, valueName, REG_EXPAND_SZ, text, static_cast<DWORD>(strlen(text) + 1));
}

LONG writeRegistryDword(HKEY root, const char* path, const char* valueName, DWORD number) {
    return writeRegistryValue(root, path, valueName, REG_DWORD, &number, sizeof number);
}
