/*
 * Rules for the service switches that need no Win32: which switch slot 1 holds, which later slots
 * replace the service's values, whether a name or value is acceptable, and the texts built for the
 * service manager. Each built text is refused rather than cut when it does not fit.
 */
#include "service/service_rules.h"

#include <cstdlib>
#include <cstring>

#include "util/bounded_format.h"

namespace {

constexpr size_t serviceNameLimit = 256;

bool fitted(int written, size_t size) {
    // A negative count, or one reaching size, means the text with its terminator did not fit.
    return written >= 0 && static_cast<size_t>(written) < size;
}

} // namespace

ServiceSwitch serviceSwitchOf(int count, char* const* vector, const char* installSwitch,
                              const char* uninstallSwitch, const char* serviceSwitch) {
    // Slot 0 is the program itself, so fewer than two slots hold no switch.
    if (count < 2) return ServiceSwitch::none;
    const char* first = vector[1];
    if (strcmp(first, installSwitch) == 0) return ServiceSwitch::install;
    if (strcmp(first, uninstallSwitch) == 0) return ServiceSwitch::uninstall;
    if (strcmp(first, serviceSwitch) == 0) return ServiceSwitch::service;
    return ServiceSwitch::none;
}

void takeServiceValues(int count, char* const* vector, bool allValues, ServiceValues* values) {
    if (count > 2) values->name = vector[2];
    if (!allValues) return;
    if (count > 3) values->description = vector[3];
    // Any slot that atoi reads as 0, including text that is not a number, means demand start;
    // buildServiceCommandLine writes the opposite digit, 1 for automatic.
    if (count > 4) values->manualStart = atoi(vector[4]) == 0;
}

bool isServiceNameUsable(const char* name) {
    size_t length = strlen(name);
    return length > 0 && length <= serviceNameLimit && strpbrk(name, "/\\") == nullptr;
}

bool isQuotableValue(const char* value) {
    return strchr(value, '"') == nullptr;
}

bool buildServiceCommandLine(char* buffer, size_t size, const char* executablePath, const char* serviceSwitch,
                             const ServiceValues* values) {
    int written = values == nullptr
                      ? formatBounded(buffer, size, "\"%s\" %s", executablePath, serviceSwitch)
                      : formatBounded(buffer, size, "\"%s\" %s \"%s\" \"%s\" %d", executablePath, serviceSwitch,
                                 values->name, values->description, values->manualStart ? 0 : 1);
    return fitted(written, size);
}

size_t dependencyListSize(const char* dependencies) {
    return strlen(dependencies) + 2;
}

void buildDependencyList(const char* dependencies, char* list) {
    size_t length = strlen(dependencies);
    // "a;b" becomes a, zero, b, followed by the two terminating zeros below.
    for (size_t i = 0; i < length; ++i) list[i] = dependencies[i] == ';' ? '\0' : dependencies[i];
    list[length] = '\0';
    list[length + 1] = '\0';
}

namespace {

unsigned boundedSeconds(int seconds, int maximum) {
    if (seconds < 0) return 0;
    return static_cast<unsigned>(seconds < maximum ? seconds : maximum);
}

} // namespace

ServiceRecovery serviceRecovery(bool restartOnFailure, int restartDelaySeconds, int resetPeriodSeconds,
                                bool delayedAutoStart, bool manualStart) {
    ServiceRecovery recovery{};
    recovery.restart = restartOnFailure;
    if (restartOnFailure) {
        // A delay of 90 becomes 90000 ms; the day maximum, 86400000 ms, still fits a 32-bit
        // unsigned.
        recovery.restartDelayMs = boundedSeconds(restartDelaySeconds, maximumRestartDelaySeconds) * 1000u;
        recovery.resetPeriodSeconds = boundedSeconds(resetPeriodSeconds, maximumResetPeriodSeconds);
    }
    recovery.delayedAutoStart = delayedAutoStart && !manualStart;
    return recovery;
}
