#include "jvm/vm_output.h"

#include <cstring>

#include "util/bounded_format.h"
#include "util/multibyte_text.h"

namespace {

constexpr size_t diagnosticCapacity = 4096;

// Formats as formatBoundedList does: the length, or -1 when the text was cut
// (at a character boundary).
int formatDiagnostic(const VmRuntime& runtime, char* text, const char* format, va_list arguments) {
    if (runtime.formatText == nullptr) return formatBoundedList(text, diagnosticCapacity, format, arguments);
    int needed = runtime.formatText(text, diagnosticCapacity, format, arguments);
    text[diagnosticCapacity - 1] = '\0';
    if (needed >= 0 && static_cast<size_t>(needed) < diagnosticCapacity) return needed;
    cutAtCharacter(text, diagnosticCapacity - 1);
    return -1;
}

} // namespace

int routeVmOutput(const VmRuntime& runtime, FILE* stream, const char* format, va_list arguments,
                  VmDiagnosticSink diagnostics) {
    bool ownStream = stream != nullptr && stream != runtime.standardOutput && stream != runtime.standardError;
    if (ownStream && runtime.printToStream != nullptr) return runtime.printToStream(stream, format, arguments);
    // A stream of a library that is not known is never touched: its text
    // goes where the diagnostics go rather than nowhere.
    char text[diagnosticCapacity];
    int result = formatDiagnostic(runtime, text, format, arguments);
    diagnostics(text, static_cast<int>(strlen(text)));
    return result;
}
