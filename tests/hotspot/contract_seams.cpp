// The platform pieces that the Windows build gets from ui/ and from the code
// page conversion, as this native program supplies them.
#include "tests/hotspot/contract_seams.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "invoke/code_page.h"
#include "ui/portable_report.h"

namespace {

std::mutex reportsLock;
std::vector<std::string> reports;

void record(const char* kind, const char* format, va_list arguments) {
    char text[8192];
    vsnprintf(text, sizeof text, format, arguments);
    fprintf(stderr, "%s: %s\n", kind, text);
    std::lock_guard<std::mutex> hold(reportsLock);
    reports.push_back(std::string(kind) + ": " + text);
}

} // namespace

std::vector<std::string> recordedReports() {
    std::lock_guard<std::mutex> hold(reportsLock);
    return reports;
}

void reportError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    record("error", format, arguments);
    va_end(arguments);
}

void reportVmFailure(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    record("vm failure", format, arguments);
    va_end(arguments);
}

// Latin-1 stands in for the ANSI code page: every byte is one UTF-16 unit.
int codePageToUtf16(const char* text, jchar* units, int capacity) {
    int needed = 0;
    while (text[needed] != '\0') ++needed;
    ++needed;
    if (capacity == 0) return needed;
    if (capacity < needed) return 0;
    for (int i = 0; i < needed; ++i) units[i] = static_cast<unsigned char>(text[i]);
    return needed;
}
