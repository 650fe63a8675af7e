#pragma once

// Where System.out and System.err go, one redirection per set-up step: the
// console, the log files, the capture. Modes: 1 log file, 2 capture (the
// output pipe on Windows NT, the console elsewhere), anything else leaves the
// stream as the VM made it.

struct StreamTarget {
    const char* name;
    const char* method; // "setOut" or "setErr"; null leaves the stream alone
};

struct StreamRedirection {
    StreamTarget out;
    StreamTarget err;
};

constexpr const char consoleStreamName[] = "CONOUT$";

// Both streams on the console when it is shown and neither is redirected.
StreamRedirection consoleRedirection(int outMode, int errMode, bool showConsole);

// The streams of mode 1, each on its (prepared) log file name.
StreamRedirection logFileRedirection(int outMode, const char* outFile, int errMode, const char* errFile);

// Whether the capture needs the output pipe.
bool needsOutputPipe(int outMode, int errMode, bool isWin9x);

// The streams of mode 2, on the pipe (one name for both, so they share it) or
// on the console.
StreamRedirection captureRedirection(int outMode, int errMode, bool isWin9x, const char* pipeName);
