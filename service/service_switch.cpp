/*
 * Handles the install, uninstall and service switches found in slot 1. With
 * serviceNameFromCommandLine the later slots first replace the configured values. Install then
 * checks them and creates the service only when none of that name exists, uninstall deletes it,
 * and the service switch hands the thread to the dispatcher.
 */
#include "service/service_switch.h"

#include "config/launcher_config.h"
#include "service/service_install.h"
#include "service/service_rules.h"
#include "service/service_runtime.h"
#include "ui/report.h"

namespace {

// With serviceNameFromCommandLine the switches take the service's values
// from the slots after them, for the rest of the process.
void takeValuesFromCommandLine(int count, char** vector, bool allValues) {
    if (!launcherConfig.serviceNameFromCommandLine) return;
    ServiceValues values{launcherConfig.serviceName, launcherConfig.serviceDescription,
                         launcherConfig.serviceManualStart};
    takeServiceValues(count, vector, allValues, &values);
    // The configuration now points at the vector's texts where a slot was present.
    launcherConfig.serviceName = values.name;
    launcherConfig.serviceDescription = values.description;
    launcherConfig.serviceManualStart = values.manualStart;
}

// Values from the command line reach a command line that the service manager
// runs as LocalSystem, so they are checked before anything is created.
bool serviceValuesAcceptable() {
    const char* name = launcherConfig.serviceName;
    if (!isServiceNameUsable(name)) {
        reportError("The service manager cannot hold this service name (1 to 256 characters, no / or \\): %s",
                    name);
        return false;
    }
    if (!launcherConfig.serviceNameFromCommandLine) return true;
    const char* description = launcherConfig.serviceDescription;
    // The name is checked first, so when both hold a quote the name is reported.
    const char* quoted = !isQuotableValue(name) ? name : !isQuotableValue(description) ? description : nullptr;
    if (quoted == nullptr) return true;
    reportError("A service name or description may not contain a double quote: %s", quoted);
    return false;
}

void install() {
    if (!serviceValuesAcceptable()) return;
    const char* name = launcherConfig.serviceName;
    int installed = isServiceInstalled(name);
    // isServiceInstalled reports nothing, so an unknown answer ends the install without a message.
    if (installed < 0) return;
    if (installed > 0) {
        reportError(messageText(serviceExistsMessage), name);
        return;
    }
    if (installService(name, launcherConfig.serviceDescription) == 0)
        reportInfo(messageText(serviceInstalledMessage), name);
}

void uninstall() {
    if (removeService(launcherConfig.serviceName) == 0)
        reportInfo(messageText(serviceUninstalledMessage), launcherConfig.serviceName);
}

} // namespace

// True when slot 1 held one of the switches and it was handled here; false when the caller should
// go on with a normal start.
bool handleServiceSwitch(int* count, char*** vector, ProcessEndStep prepareProcessEnd) {
    ServiceSwitch which = serviceSwitchOf(*count, *vector, launcherConfig.installSwitch,
                                          launcherConfig.uninstallSwitch, launcherConfig.serviceSwitch);
    switch (which) {
    case ServiceSwitch::none:
        return false;
    case ServiceSwitch::install:
        takeValuesFromCommandLine(*count, *vector, true);
        install();
        return true;
    case ServiceSwitch::uninstall:
        // Uninstall takes only the name from the command line.
        takeValuesFromCommandLine(*count, *vector, false);
        uninstall();
        return true;
    case ServiceSwitch::service:
        takeValuesFromCommandLine(*count, *vector, true);
        runService(prepareProcessEnd);
        return true;
    }
    // Reached only by a value outside the enumeration.
    return false;
}
