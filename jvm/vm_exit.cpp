#include "jvm/vm_exit.h"

#include <atomic>

namespace {

// Written by the thread that asks for main, read by the VM's thread that
// runs the exit hook.
std::atomic<MainRefusalReport> pendingRefusalReport{nullptr};

} // namespace

void expectMainRefusal(MainRefusalReport report) {
    pendingRefusalReport.store(report);
}

jint refusedMainExitStatus(jint status) {
    // The refusal's status is 1; another (a service's stop through
    // System.exit(0) from its own thread during the choice) is no refusal.
    if (status != 1) return status;
    MainRefusalReport report = pendingRefusalReport.exchange(nullptr);
    if (report == nullptr) return status;
    report();
    return -1;
}
