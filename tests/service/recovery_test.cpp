// The optional recovery settings written at installation, read back with
// QueryServiceConfig2A where Wine keeps them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/service/service_support.h"

namespace {

using service::readValue;

// One QueryServiceConfig2A call: the record, or the error it failed with.
struct Config2 {
    DWORD error = 0;
    std::vector<BYTE> data;
};

Config2 queryConfig2(const std::string& name, DWORD level) {
    Config2 result;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager != nullptr ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
    result.data.resize(8192);
    DWORD needed = 0;
    if (service == nullptr ||
        !QueryServiceConfig2A(service, level, result.data.data(), static_cast<DWORD>(result.data.size()), &needed))
        result.error = GetLastError();
    if (service != nullptr) CloseServiceHandle(service);
    if (manager != nullptr) CloseServiceHandle(manager);
    return result;
}

TEST(Recovery, TheRestartAfterACrashIsHandedToTheServiceManager) {
    std::string name = service::nameOf("Restarts");
    service::Cleanup cleanup(name);
    // The service manager took the failure actions: the installation ends as usual.
    EXPECT_EQ(service::switchBox("restarts", "-install", "Information"), "Service installed: " + name);
    EXPECT_EQ(readValue(service::serviceKey(name), "Start").number, static_cast<DWORD>(SERVICE_DEMAND_START));
    Config2 read = queryConfig2(name, SERVICE_CONFIG_FAILURE_ACTIONS);
    if (read.error == 0) {
        const auto* actions = reinterpret_cast<const SERVICE_FAILURE_ACTIONSA*>(read.data.data());
        EXPECT_EQ(actions->dwResetPeriod, 3600u);
        ASSERT_EQ(actions->cActions, 1u);
        EXPECT_EQ(actions->lpsaActions[0].Type, SC_ACTION_RESTART);
        EXPECT_EQ(actions->lpsaActions[0].Delay, 5000u);
    } else {
        // Wine 8 accepts failure actions without keeping them, and reads none back.
        EXPECT_EQ(read.error, static_cast<DWORD>(ERROR_INVALID_LEVEL));
    }
}

// Asked for last, so that a service manager that refuses it (Wine 8, as
// Windows before Vista) still has the complete entry; the refusal is
// reported with the system's text. Windows Vista and later keep the flag.
TEST(Recovery, ADelayedAutomaticStartIsAskedForLastAndARefusalIsReported) {
    std::string name = service::nameOf("Delayed");
    service::Cleanup cleanup(name);
    EXPECT_EQ(service::withoutLineBreak(service::switchBox("delayed", "-install", "Error")),
              service::systemText(ERROR_INVALID_PARAMETER));
    std::string key = service::serviceKey(name);
    EXPECT_EQ(readValue(key, "Start").number, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(readValue(key, "Description").data, "Starts late");
    EXPECT_EQ(readValue(service::eventSourceKey(name), "TypesSupported").number, 7u);
    EXPECT_EQ(queryConfig2(name, SERVICE_CONFIG_DELAYED_AUTO_START_INFO).error, static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

} // namespace
