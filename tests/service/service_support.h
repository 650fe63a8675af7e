#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Drives Wine's service manager for the service tests and reads back what it
// and the registry hold. Every wait is bounded.
namespace service {

// The name a fixture's service has: Kestrel<Class>-<architecture>.
std::string nameOf(const std::string& className);

struct Status {
    DWORD state = 0; // 0: no such service
    DWORD win32ExitCode = 0;
    DWORD specificExitCode = 0;
    DWORD processId = 0;
    DWORD controlsAccepted = 0;
};
Status query(const std::string& name);
// Waits until the service reaches state; the last status seen.
Status waitForState(const std::string& name, DWORD state, DWORD timeoutMs);
bool start(const std::string& name);
bool control(const std::string& name, DWORD code);

// Runs fixture with arguments (an install or uninstall switch), reads the box
// titled title, presses OK and expects exit code 0. The box's text.
std::string switchBox(const std::string& fixture, const std::string& arguments, const char* title);
// The same for the program at path, started in its folder.
std::string switchBoxAt(const std::string& program, const std::string& arguments, const char* title);

// Removes a service and its event source at the start and the end of a test,
// whatever the test left.
class Cleanup {
public:
    explicit Cleanup(std::string name);
    ~Cleanup();
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

private:
    std::string name_;
};

// Registry values under HKEY_LOCAL_MACHINE; found is false when missing.
struct Value {
    bool found = false;
    DWORD type = REG_NONE;
    std::string data; // texts without their final zero; a multi-string keeps its inner zeros
    DWORD number = 0;
};
Value readValue(const std::string& keyPath, const char* valueName);
std::string serviceKey(const std::string& name);
std::string eventSourceKey(const std::string& name);

// The service's event-log entries as Wine's eventlog channel prints them into
// the rig's log (when the rig's services run with that channel), from the
// moment of construction on.
class EventLog {
public:
    EventLog();
    bool channelOn() const;
    // "trace"/"err" and the text of every entry written since, one a line.
    std::vector<std::string> entries() const;
    // Waits until an entry with text appears.
    bool waitFor(const std::string& text, DWORD timeoutMs) const;

private:
    size_t start_;
};

// The file the fixture's application writes its streams to (logs/NAME.log).
std::string logPath(const std::string& fixture);
std::string readLog(const std::string& fixture);
bool waitForLog(const std::string& fixture, const std::string& text, DWORD timeoutMs);

// The system's text for code, and a text, without the line break at its end.
std::string systemText(DWORD code);
std::string withoutLineBreak(std::string text);

} // namespace service
