/*
 * Runs the reporter helper in service mode under Wine's eventlog trace channel and checks every
 * event it writes, in order, against the expected list. The events function pulls each
 * ReportEventW line out of the trace as an Event, taking its class and its escaped string. The
 * expected strings are written in Wine's escaped form. The two errors the helper reports while
 * errors are off are not in the list, so their absence is checked too.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {

// One ReportEventW line of Wine's eventlog channel: its class (err for error
// events, trace for information) and its string as Wine escapes it.
struct Event {
    std::string type;
    std::string text;
    bool operator==(const Event& other) const { return type == other.type && text == other.text; }
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
    return out << event.type << " " << event.text;
}

std::vector<Event> events(const std::string& trace) {
    std::vector<Event> found;
    size_t lineStart = 0;
    while (lineStart < trace.size()) {
        size_t lineEnd = trace.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = trace.size();
        std::string line = trace.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        size_t channel = line.find(":eventlog:ReportEventW L\"");
        if (channel == std::string::npos) continue;
        size_t typeStart = line.find(':') + 1;
        Event event;
        event.type = line.substr(typeStart, channel - typeStart);
        size_t textStart = channel + std::string(":eventlog:ReportEventW L\"").size();
        // The last quote on the line ends the text, so quotes inside the event string stay part of
        // it.
        size_t textEnd = line.rfind('"');
        event.text = line.substr(textStart, textEnd - textStart);
        found.push_back(event);
    }
    return found;
}

TEST(Reporting, ServiceModeWritesEventsAndShowsNoWindow) {
    e2e::TracedRun reporter = e2e::runTraced(e2e::helperPath("kestrel_e2e_reporter.exe"), "service",
                                             e2e::helperPath("."), "-all,+eventlog");
    EXPECT_EQ(reporter.exitCode, 0) << reporter.output;
    std::vector<Event> written = events(reporter.output);

    // Starts empty, so if FormatMessageA fails the expected reason is simply empty.
    char reason[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reason, sizeof reason, nullptr);
    // Wine escapes CR and LF in the trace, so any CR or LF in the system text becomes a backslash
    // followed by r or n before it is compared.
    std::string escapedReason;
    for (const char* c = reason; *c != '\0'; ++c) {
        if (*c == '\r') escapedReason += "\\r";
        else if (*c == '\n') escapedReason += "\\n";
        else escapedReason += *c;
    }
    std::vector<Event> expected = {
        {"trace", "Service installed: 100%s done"},
        {"err", "Error accessing file/directory: C:\\\\50%d\\\\x"},
        {"err", "Internal error RC000003\\n\\nReason: " + escapedReason},
        {"err", "Error invoking method: main\\n\\nDetails:\\nfirst line\\r\\nsecond line"},
        {"err", "Unable to locate suitable Java Runtime Environment on this machine.\\nThis application needs Java 17 "
                "or newer, 64-bit.\\n\\nDetails:\\nC:\\\\jdk-11\\\\bin: Java 11.0.21, older than this "
                "application needs"},
        {"trace", "information while errors are off"},
    };
    EXPECT_EQ(written, expected) << reporter.output;
}

} // namespace
