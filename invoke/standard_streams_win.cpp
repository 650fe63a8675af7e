#include "invoke/standard_streams_win.h"

#include "config/launcher_config.h"
#include "console/console.h"
#include "invoke/log_path_win.h"
#include "invoke/output_pipe_win.h"
#include "invoke/stream_plan.h"
#include "invoke/stream_redirection.h"
#include "ui/capture_buffer.h"
#include "ui/capture_pipe.h"
#include "ui/captured_output.h"
#include "ui/internal_error.h"
#include "ui/report.h"

namespace {

bool redirect(JNIEnv* env, const StreamRedirection& redirection) {
    return redirectStandardStreams(env, redirection.out.name, redirection.out.method, redirection.err.name,
                                   redirection.err.method);
}

// Without a capture there is nothing for a failure report to show.
void dropCapture() {
    launcherConfig.stdoutMode = 0;
    launcherConfig.stderrMode = 0;
}

} // namespace

DWORD WINAPI readOutputPipe(LPVOID pipe) {
    bool ended = pumpOutputPipe(static_cast<HANDLE>(pipe), appendCapturedOutput);
    DWORD error = GetLastError();
    // A failure report that ends the pipe makes the read fail: no error of its own.
    if (!ended && capturedLength == 0 && !outputPipeFinishing) reportInternalError(InternalError::pipeRead, error);
    return 0;
}

bool setUpStandardStreams(JNIEnv* env) {
    LauncherConfig& config = launcherConfig;
    if (!redirect(env, consoleRedirection(config.stdoutMode, config.stderrMode, config.showConsole))) return false;

    char* outFile = config.stdoutMode == 1 ? prepareLogPath(config.stdoutFile) : nullptr;
    char* errFile = config.stderrMode == 1 ? prepareLogPath(config.stderrFile) : nullptr;
    if (!redirect(env, logFileRedirection(config.stdoutMode, outFile, config.stderrMode, errFile))) return false;

    if (needsOutputPipe(config.stdoutMode, config.stderrMode, isWin9x)) {
        outputPipe = createOutputPipe();
        if (outputPipe == INVALID_HANDLE_VALUE) dropCapture();
    }
    // A capture that cannot be attached is given up without a message: from
    // this thread only, while the pipe's reader or a stop request may report.
    setErrorsEnabled(false);
    bool attached = redirect(env, captureRedirection(config.stdoutMode, config.stderrMode, isWin9x, outputPipeName));
    setErrorsEnabled(true);
    if (!attached) {
        if (outputPipe != INVALID_HANDLE_VALUE) CloseHandle(outputPipe);
        outputPipe = INVALID_HANDLE_VALUE;
        dropCapture();
    }

    if (needsOutputPipe(config.stdoutMode, config.stderrMode, isWin9x)) {
        pipeReaderThread = CreateThread(nullptr, 0, readOutputPipe, outputPipe, 0, nullptr);
        if (pipeReaderThread == nullptr) {
            reportInternalError(InternalError::pipeReaderStart, GetLastError());
            return false;
        }
    }
    return true;
}
