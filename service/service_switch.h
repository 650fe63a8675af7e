#pragma once

#include "jvm/java_vm.h"

// Handles the install, uninstall and service switches in slot 1 of the split
// command line (count includes the reserved slot 0). True when slot 1 held
// one of them: the process then ends with exit code 0, whatever the outcome.
// Called only when a service name is configured.
bool handleServiceSwitch(int* count, char*** vector, ProcessEndStep prepareProcessEnd);
