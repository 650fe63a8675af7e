// The service's control handler, called directly: Wine never delivers
// SERVICE_CONTROL_SHUTDOWN, and it must act exactly as SERVICE_CONTROL_STOP.
#include <gtest/gtest.h>
#include <windows.h>

#include "config/launcher_config.h"
#include "service/service_runtime.h"
#include "state/service_state.h"
#include "ui/report.h"

namespace {

// Without a VM the stopper's System.exit request fails, which shows that the
// stopper ran; reports go to an event log that is not there.
class ServiceControl : public testing::Test {
protected:
    void SetUp() override {
        serviceMode = true;
        launcherConfig.stopServiceBySystemExit = true;
        if (serviceStopEvent == nullptr) serviceStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        reportServiceState(SERVICE_RUNNING, 0, NO_ERROR, 0);
        serviceWorkerOk = true;
    }
    void TearDown() override { serviceMode = false; }

    static bool stopperRan() {
        for (int i = 0; i < 100 && serviceWorkerOk; ++i) Sleep(50);
        return !serviceWorkerOk;
    }
};

TEST_F(ServiceControl, StopAndShutdownSetStopPendingAndStartTheStopper) {
    for (DWORD control : {DWORD{SERVICE_CONTROL_STOP}, DWORD{SERVICE_CONTROL_SHUTDOWN}}) {
        SetUp();
        serviceCtrlHandler(control);
        EXPECT_EQ(serviceStatus.dwCurrentState, static_cast<DWORD>(SERVICE_STOP_PENDING)) << control;
        EXPECT_EQ(serviceStatus.dwWaitHint, 40000u) << control;
        EXPECT_EQ(serviceStatus.dwControlsAccepted, static_cast<DWORD>(SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN));
        EXPECT_TRUE(stopperRan()) << control;
    }
}

TEST_F(ServiceControl, InterrogationAndAStopAfterTheEndChangeNothing) {
    serviceCtrlHandler(SERVICE_CONTROL_INTERROGATE);
    Sleep(200);
    EXPECT_EQ(serviceStatus.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(serviceWorkerOk);

    reportServiceState(SERVICE_STOPPED, 0, ERROR_SERVICE_SPECIFIC_ERROR, 1013);
    serviceCtrlHandler(SERVICE_CONTROL_STOP);
    Sleep(200);
    EXPECT_EQ(serviceStatus.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_EQ(serviceStatus.dwServiceSpecificExitCode, 1013u);
    EXPECT_TRUE(serviceWorkerOk);
}

} // namespace
