/*
 * Wraps the Win32 service-control API and the registry for the service tests. Each call opens its
 * own manager and service handles and closes them before it returns, so no handle is shared
 * between calls. Waits go through waitUntil, which re-runs a check every pollMs up to a bound;
 * waitForState, waitForLog and EventLog::waitFor all use it. Cleanup stops a live service before
 * deleting it and its event-source key. EventLog records the rig log's length when it is built and
 * parses only what was appended after that.
 */
#include "tests/service/service_support.h"

#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"
#include "tests/probe/window_probe.h"

namespace service {

namespace {

// The interval between checks in every bounded wait.
constexpr DWORD pollMs = 50;

// Scoped handle to the service manager. If OpenSCManagerA fails, open returns null and every
// caller treats that null as failure.
class Manager {
public:
    Manager() : handle_(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) {}
    ~Manager() {
        if (handle_ != nullptr) CloseServiceHandle(handle_);
    }
    SC_HANDLE open(const std::string& name, DWORD access) const {
        return handle_ == nullptr ? nullptr : OpenServiceA(handle_, name.c_str(), access);
    }

private:
    SC_HANDLE handle_;
};

std::string rigLog() {
    return probe::readFile(KESTREL_SERVICE_RIG_LOG);
}

// The check runs once more after the bound is reached, and sleeps do not count the time the check
// itself takes. For example, with timeoutMs 120 it checks at 0, 50, 100 and 150, then returns
// false.
template <typename Test>
bool waitUntil(DWORD timeoutMs, Test test) {
    for (DWORD waited = 0;; waited += pollMs) {
        if (test()) return true;
        if (waited >= timeoutMs) return false;
        Sleep(pollMs);
    }
}

} // namespace

std::string nameOf(const std::string& className) {
    return "Kestrel" + className + "-" + KESTREL_SERVICE_ARCH;
}

// state stays 0 when the service cannot be opened or the query fails; this is the "no such
// service" case of Status.
Status query(const std::string& name) {
    Status status;
    SC_HANDLE service = Manager().open(name, SERVICE_QUERY_STATUS);
    if (service == nullptr) return status;
    SERVICE_STATUS_PROCESS process{};
    DWORD needed = 0;
    if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process), sizeof process,
                             &needed)) {
        status.state = process.dwCurrentState;
        status.win32ExitCode = process.dwWin32ExitCode;
        status.specificExitCode = process.dwServiceSpecificExitCode;
        status.processId = process.dwProcessId;
        status.controlsAccepted = process.dwControlsAccepted;
    }
    CloseServiceHandle(service);
    return status;
}

// On timeout the last status seen is returned rather than an empty one, so callers can show the
// state the service got stuck in.
Status waitForState(const std::string& name, DWORD state, DWORD timeoutMs) {
    Status last;
    waitUntil(timeoutMs, [&] {
        last = query(name);
        return last.state == state;
    });
    return last;
}

bool start(const std::string& name) {
    SC_HANDLE service = Manager().open(name, SERVICE_START);
    bool started = service != nullptr && StartServiceA(service, 0, nullptr);
    if (service != nullptr) CloseServiceHandle(service);
    return started;
}

bool control(const std::string& name, DWORD code) {
    // The access covers both the stop and the interrogate codes that the tests send.
    SC_HANDLE service = Manager().open(name, SERVICE_STOP | SERVICE_INTERROGATE);
    SERVICE_STATUS status;
    bool sent = service != nullptr && ControlService(service, code, &status);
    if (service != nullptr) CloseServiceHandle(service);
    return sent;
}

std::string switchBox(const std::string& fixture, const std::string& arguments, const char* title) {
    return switchBoxAt(e2e::fixturePath(fixture), arguments, title);
}

std::string switchBoxAt(const std::string& program, const std::string& arguments, const char* title) {
    // The program is started in its own folder. A path without a backslash makes rfind return
    // npos, and the folder is then the whole path.
    std::string folder = program.substr(0, program.rfind('\\'));
    e2e::Process launcher(program, arguments, folder.c_str());
    e2e::Box box = launcher.waitForBox(title);
    // A readable marker string, so that comparing the box text fails visibly; the launcher's exit
    // code is then not checked.
    if (box.handle == nullptr) return "(no box)";
    probe::pressButton(box.handle, IDOK);
    EXPECT_EQ(launcher.exitCode(), 0u) << program << " " << arguments;
    return box.text;
}

namespace {

// A running or starting service is stopped first, so that it goes at once.
// Wine's service manager does not notice a service process that died: it
// stays RUNNING, takes no control, and is deleted at once.
void removeService(const std::string& name) {
    DWORD state = query(name).state;
    if ((state == SERVICE_RUNNING || state == SERVICE_START_PENDING) && control(name, SERVICE_CONTROL_STOP))
        waitForState(name, SERVICE_STOPPED, 40000);
    SC_HANDLE service = Manager().open(name, DELETE);
    if (service != nullptr) {
        DeleteService(service);
        CloseServiceHandle(service);
    }
    // The event-source key is removed even when the service itself is already gone.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, eventSourceKey(name).c_str());
}

} // namespace

// Removal in both the constructor and the destructor: leftovers from an earlier run cannot break
// the install, and the test leaves nothing behind.
Cleanup::Cleanup(std::string name) : name_(std::move(name)) {
    removeService(name_);
}

Cleanup::~Cleanup() {
    removeService(name_);
}

Value readValue(const std::string& keyPath, const char* valueName) {
    Value value;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    // Values larger than this buffer make RegQueryValueExA fail, and they read back as not found.
    char data[4096];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, valueName, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS) {
        value.found = true;
        if (value.type == REG_DWORD) memcpy(&value.number, data, sizeof value.number);
        else value.data.assign(data, size > 0 && data[size - 1] == '\0' ? size - 1 : size);
    }
    RegCloseKey(key);
    return value;
}

std::string serviceKey(const std::string& name) {
    return "SYSTEM\\CurrentControlSet\\Services\\" + name;
}

std::string eventSourceKey(const std::string& name) {
    return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + name;
}

// start_ is a byte offset into the rig log; entries() searches from it, so entries written before
// construction are ignored.
EventLog::EventLog() : start_(rigLog().size()) {}

bool EventLog::channelOn() const {
    return rigLog().find(":eventlog:") != std::string::npos;
}

std::vector<std::string> EventLog::entries() const {
    std::string log = rigLog();
    std::vector<std::string> found;
    constexpr char marker[] = ":eventlog:ReportEventW L\"";
    // For each marker, kind is the field between the first and second ':' of its line, and the
    // text runs up to the closing quote at the line's end. "0024:trace:eventlog:ReportEventW
    // L\"The X service has started.\"" gives "trace The X service has started.".
    for (size_t at = log.find(marker, start_); at != std::string::npos; at = log.find(marker, at + 1)) {
        size_t lineStart = log.rfind('\n', at);
        size_t kindStart = log.find(':', lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
        std::string kind = log.substr(kindStart, log.find(':', kindStart) - kindStart);
        size_t textStart = at + sizeof marker - 1;
        size_t textEnd = log.find("\"\n", textStart);
        found.push_back(kind + " " + log.substr(textStart, textEnd - textStart));
    }
    return found;
}

bool EventLog::waitFor(const std::string& text, DWORD timeoutMs) const {
    // A substring match, unlike the exact comparison in the runtime tests.
    return waitUntil(timeoutMs, [&] {
        for (const std::string& entry : entries())
            if (entry.find(text) != std::string::npos) return true;
        return false;
    });
}

std::string logPath(const std::string& fixture) {
    return std::string(KESTREL_SERVICE_LOG_DIR) + "\\" + fixture + ".log";
}

std::string readLog(const std::string& fixture) {
    return probe::readFile(logPath(fixture));
}

bool waitForLog(const std::string& fixture, const std::string& text, DWORD timeoutMs) {
    return waitUntil(timeoutMs, [&] { return readLog(fixture).find(text) != std::string::npos; });
}

std::string withoutLineBreak(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string systemText(DWORD code) {
    char text[1024] = {};
    // If FormatMessageA fails, the zeroed buffer stays empty and the result is "".
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    return withoutLineBreak(text);
}

} // namespace service
