#pragma once

#include <cstddef>

// The service rules that need no Win32: which switch a command line holds,
// the values the switches may take from it, and the texts handed to the
// service manager and the registry. Nothing here cuts a text: what does not
// fit its buffer is refused.

enum class ServiceSwitch { none, install, uninstall, service };

// The switch that slot 1 holds, compared exactly and case-sensitively in the
// order install, uninstall, service.
ServiceSwitch serviceSwitchOf(int count, char* const* vector, const char* installSwitch,
                              const char* uninstallSwitch, const char* serviceSwitch);

// The service's name, description and start mode. Texts are not owned.
struct ServiceValues {
    char* name;
    char* description;
    bool manualStart;
};

// Replaces values by slot 2 (name), and with allValues also slot 3
// (description) and slot 4 (start mode: 0 is demand start), where present.
void takeServiceValues(int count, char* const* vector, bool allValues, ServiceValues* values);

// A name that the service manager can hold: 1 to 256 characters, no slash or
// backslash.
bool isServiceNameUsable(const char* name);

// A value that can travel between double quotes on the service command line:
// it holds no double quote, which would end the quoting and add arguments.
bool isQuotableValue(const char* value);

// The command line the service manager runs: the quoted executable path and
// the service switch; with values, also the quoted name and description and
// 1 for automatic or 0 for demand start. False when it does not fit size.
bool buildServiceCommandLine(char* buffer, size_t size, const char* executablePath, const char* serviceSwitch,
                             const ServiceValues* values);

// The service manager's dependency list from "a;b": every ";" becomes a zero
// byte, and two zero bytes end the list, so an empty item ("a;;b") ends it
// early. list must hold dependencyListSize(dependencies) bytes.
size_t dependencyListSize(const char* dependencies);
void buildDependencyList(const char* dependencies, char* list);

// The optional recovery settings as the service manager takes them: a
// restart after a crash (one action, which the service manager repeats for
// every later crash) with its delay, the period after which the crash count
// starts again, and the delayed automatic start, which applies only to a
// service that starts automatically. Negative settings count as 0; the delay
// is at most a day, the period at most a year.
struct ServiceRecovery {
    bool restart;
    unsigned restartDelayMs;
    unsigned resetPeriodSeconds;
    bool delayedAutoStart;
};
constexpr int maximumRestartDelaySeconds = 86400;
constexpr int maximumResetPeriodSeconds = 31536000;

ServiceRecovery serviceRecovery(bool restartOnFailure, int restartDelaySeconds, int resetPeriodSeconds,
                                bool delayedAutoStart, bool manualStart);
