/*
 * Fills in a description's "input" with the bare launcher of the chosen architecture when none is
 * given. It refuses both keys together, an unknown architecture and an unknown tool directory.
 */
#include "tools/wrap/bare_launcher.h"

#include "tools/wrap/wrap_error.h"

bool chooseBareLauncher(const std::string& toolDirectory, Description* description) {
    auto arch = description->values.find("arch");
    bool hasInput = description->values.count("input") != 0;
    if (arch == description->values.end()) {
        // Only an input: it is used as given, with no architecture check.
        if (hasInput) return true;
    } else if (hasInput) {
        return wrapFail(describeOrigin(arch->second.origin) + ": give either an architecture or an input, not both");
    }
    std::string name = arch == description->values.end() ? "x86_64" : arch->second.value;
    // Without arch, describeOrigin of this origin reads "--arch" in error messages.
    Origin origin = arch == description->values.end() ? Origin{"", 0, "arch"} : arch->second.origin;
    if (name != "x86_64" && name != "i686") {
        return wrapFail(describeOrigin(origin) + ": '" + name + "' is no architecture of the launcher (x86_64 or i686)");
    }
    if (toolDirectory.empty()) return wrapFail(describeOrigin(origin) + ": cannot tell where kestrel-wrap is; give --input");
    description->values["input"] = Setting{toolDirectory + "/kestrel-" + name + ".exe", origin};
    return true;
}
