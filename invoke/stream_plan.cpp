/*
 * Turns the out and err modes into the redirections of each set-up step: the console, the log
 * files and the capture. Each redirection names what to open and which System setter to call, and
 * a step that leaves a stream alone gives it a null name and method.
 */
#include "invoke/stream_plan.h"

namespace {

constexpr int logFileMode = 1;
constexpr int captureMode = 2;

// Both fields go null together when the stream is unused, so redirectStandardStreams skips it.
StreamTarget target(bool used, const char* name, const char* method) {
    return used ? StreamTarget{name, method} : StreamTarget{nullptr, nullptr};
}

} // namespace

StreamRedirection consoleRedirection(int outMode, int errMode, bool showConsole) {
    // Either stream in mode 1 or 2 keeps both streams off the console: with out at 1 and err at 0,
    // this step sets neither.
    bool redirected = outMode == logFileMode || outMode == captureMode || errMode == logFileMode ||
                      errMode == captureMode;
    bool used = showConsole && !redirected;
    return {target(used, consoleStreamName, "setOut"), target(used, consoleStreamName, "setErr")};
}

StreamRedirection logFileRedirection(int outMode, const char* outFile, int errMode, const char* errFile) {
    return {target(outMode == logFileMode, outFile, "setOut"), target(errMode == logFileMode, errFile, "setErr")};
}

bool needsOutputPipe(int outMode, int errMode, bool isWin9x) {
    return !isWin9x && (outMode == captureMode || errMode == captureMode);
}

StreamRedirection captureRedirection(int outMode, int errMode, bool isWin9x, const char* pipeName) {
    const char* name = isWin9x ? consoleStreamName : pipeName;
    return {target(outMode == captureMode, name, "setOut"), target(errMode == captureMode, name, "setErr")};
}
