#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "invoke/output_pipe_win.h"
#include "invoke/standard_streams_win.h"
#include "tests/probe/window_probe.h"
#include "ui/capture_buffer.h"
#include "ui/captured_output.h"

namespace {

std::mutex chunksLock;
std::vector<std::string> chunks;

bool collect(const char* text, int length) {
    std::lock_guard<std::mutex> hold(chunksLock);
    chunks.emplace_back(text, static_cast<size_t>(length));
    return true;
}

struct PumpRun {
    HANDLE pipe;
    bool result;
};

DWORD WINAPI pump(LPVOID parameter) {
    PumpRun* run = static_cast<PumpRun*>(parameter);
    run->result = pumpOutputPipe(run->pipe, collect);
    return 0;
}

class OutputPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        chunks.clear();
        server = createOutputPipe();
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
        if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
        if (reader != nullptr) CloseHandle(reader);
    }
    void openClient() {
        client = CreateFileA(outputPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void startReader() {
        run.pipe = server;
        reader = CreateThread(nullptr, 0, pump, &run, 0, nullptr);
        ASSERT_NE(reader, nullptr);
    }
    void write(const std::string& text) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(client, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
        ASSERT_EQ(written, text.size());
    }
    bool readerEnded() { return WaitForSingleObject(reader, 10000) == WAIT_OBJECT_0; }

    HANDLE server = INVALID_HANDLE_VALUE;
    HANDLE client = INVALID_HANDLE_VALUE;
    HANDLE reader = nullptr;
    PumpRun run{};
};

TEST_F(OutputPipeTest, IsNamedAfterTheProcess) {
    char expected[32];
    snprintf(expected, sizeof expected, "\\\\.\\pipe\\%lu", GetCurrentProcessId());
    EXPECT_STREQ(outputPipeName, expected);
}

// The application closing its end is the end of the output, not a failure.
TEST_F(OutputPipeTest, PassesLinesUntilTheClientCloses) {
    openClient();
    startReader();
    write("first\r\nsecond\n");
    write(std::string(1500, 'x') + "\n");
    write("no line end");
    CloseHandle(client);
    client = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
    EXPECT_TRUE(run.result);
    EXPECT_EQ(chunks, (std::vector<std::string>{"first\r\n", "second\n", std::string(1024, 'x'),
                                                std::string(476, 'x') + "\n"}));
}

// Wine ends the waiting read with a broken pipe here too, as when the client
// closes: whatever the result, the reader must not wait on.
TEST_F(OutputPipeTest, ClosingTheServerEndStopsAWaitingReader) {
    openClient();
    startReader();
    write("held\n");
    CloseHandle(server);
    server = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
}

TEST_F(OutputPipeTest, FinishingPassesOnWhatArrivedAndEndsTheReader) {
    openClient();
    outputPipe = server;
    run.pipe = server;
    pipeReaderThread = CreateThread(nullptr, 0, pump, &run, 0, nullptr);
    ASSERT_NE(pipeReaderThread, nullptr);
    reader = pipeReaderThread;
    write("one\n");
    write("two\nthree");
    finishOutputPipe();
    server = INVALID_HANDLE_VALUE;
    EXPECT_EQ(outputPipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_OBJECT_0);
    EXPECT_EQ(chunks, (std::vector<std::string>{"one\n", "two\n"}));
    finishOutputPipe();
}

// A sink that holds the reader inside its first call until released: the
// reader has taken a block and will read again when it comes back.
HANDLE sinkEntered = nullptr;
HANDLE sinkReleased = nullptr;

bool collectAfterRelease(const char* text, int length) {
    collect(text, length);
    SetEvent(sinkEntered);
    WaitForSingleObject(sinkReleased, 10000);
    return true;
}

DWORD WINAPI pumpHeld(LPVOID parameter) {
    PumpRun* run = static_cast<PumpRun*>(parameter);
    run->result = pumpOutputPipe(run->pipe, collectAfterRelease);
    return 0;
}

DWORD WINAPI finishOnThread(LPVOID) {
    finishOutputPipe();
    return 0;
}

bool handleIsOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// Finishing must not close the pipe while its reader may still read it:
// Windows may give the freed handle value to the next object opened, and the
// reader's next ReadFile would then read that. The handle stays open until
// the reader has ended, whatever the reader is doing when finishing starts.
TEST_F(OutputPipeTest, FinishingClosesThePipeOnlyOnceTheReaderHasEnded) {
    sinkEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    sinkReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    openClient();
    outputPipe = server;
    run.pipe = server;
    pipeReaderThread = CreateThread(nullptr, 0, pumpHeld, &run, 0, nullptr);
    ASSERT_NE(pipeReaderThread, nullptr);
    reader = pipeReaderThread;
    write("one\n");
    ASSERT_EQ(WaitForSingleObject(sinkEntered, 10000), WAIT_OBJECT_0);

    HANDLE finisher = CreateThread(nullptr, 0, finishOnThread, nullptr, 0, nullptr);
    ASSERT_NE(finisher, nullptr);
    // Finishing now waits for the reader, which waits in the sink.
    EXPECT_EQ(WaitForSingleObject(finisher, 500), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(handleIsOpen(server)) << "the pipe was closed while its reader was still running";

    SetEvent(sinkReleased);
    ASSERT_EQ(WaitForSingleObject(finisher, 10000), WAIT_OBJECT_0);
    CloseHandle(finisher);
    EXPECT_EQ(WaitForSingleObject(reader, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(outputPipe, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(handleIsOpen(server));
    server = INVALID_HANDLE_VALUE;
    EXPECT_EQ(chunks, (std::vector<std::string>{"one\n"}));
    // The application's end of the pipe is cut off: what it writes now goes nowhere.
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(client, "late\n", 5, &written, nullptr));
    CloseHandle(sinkEntered);
    CloseHandle(sinkReleased);
}

// Finishing a pipe whose application end is gone, its reader already ended.
TEST_F(OutputPipeTest, FinishingAfterTheReaderEndedClosesThePipe) {
    openClient();
    outputPipe = server;
    run.pipe = server;
    pipeReaderThread = CreateThread(nullptr, 0, pump, &run, 0, nullptr);
    ASSERT_NE(pipeReaderThread, nullptr);
    reader = pipeReaderThread;
    write("last\n");
    CloseHandle(client);
    client = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
    finishOutputPipe();
    EXPECT_EQ(outputPipe, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(handleIsOpen(server));
    server = INVALID_HANDLE_VALUE;
    EXPECT_EQ(chunks, (std::vector<std::string>{"last\n"}));
}

// The texts of the boxes this process shows until thread has ended, each
// closed as it appears.
std::vector<std::string> boxesUntilEnd(HANDLE thread) {
    std::vector<std::string> boxes;
    std::vector<HWND> pressed;
    while (WaitForSingleObject(thread, 20) == WAIT_TIMEOUT) {
        for (std::string& text : probe::closeNewDialogs(GetCurrentProcessId(), pressed)) boxes.push_back(text);
    }
    return boxes;
}

// The launcher's reader, waiting on a capture that received nothing, when a
// failure report finishes the pipe: that end is no read error to report.
TEST_F(OutputPipeTest, FinishingAQuietCaptureShowsNoReadError) {
    initialiseCaptureLock();
    clearCapturedOutput();
    openClient();
    outputPipe = server;
    pipeReaderThread = CreateThread(nullptr, 0, readOutputPipe, server, 0, nullptr);
    ASSERT_NE(pipeReaderThread, nullptr);
    reader = pipeReaderThread;
    Sleep(100);
    HANDLE finisher = CreateThread(nullptr, 0, finishOnThread, nullptr, 0, nullptr);
    ASSERT_NE(finisher, nullptr);
    std::vector<std::string> boxes = boxesUntilEnd(finisher);
    CloseHandle(finisher);
    server = INVALID_HANDLE_VALUE;
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(capturedLength, 0);
}

// An application that closes its output before it writes anything (or drops
// the launcher's stream, which is then collected) ends the pipe at once: the
// end of its output, no read error.
TEST_F(OutputPipeTest, AClientThatClosesWithoutWritingShowsNoReadError) {
    initialiseCaptureLock();
    clearCapturedOutput();
    openClient();
    reader = CreateThread(nullptr, 0, readOutputPipe, server, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    Sleep(100);
    CloseHandle(client);
    client = INVALID_HANDLE_VALUE;
    EXPECT_EQ(boxesUntilEnd(reader), std::vector<std::string>{});
    EXPECT_EQ(capturedLength, 0);
}

TEST_F(OutputPipeTest, AdmitsOnlyTheCurrentUser) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(server, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(8) BYTE user[256];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
    CloseHandle(token);
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&ace->SidStart), reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
    LocalFree(descriptor);
}

TEST_F(OutputPipeTest, TheReaderThreadFillsTheCaptureBuffer) {
    initialiseCaptureLock();
    clearCapturedOutput();
    openClient();
    reader = CreateThread(nullptr, 0, readOutputPipe, server, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    write("alpha\r\nbeta\r\n");
    write("gamma\n");
    CloseHandle(client);
    client = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
    EXPECT_STREQ(capturedOutput, "alpha\r\nbeta\r\ngamma\n");
}

// Wine keeps the limit of one instance, though not the first-instance flag:
// a name that another program made first cannot be shown here.
TEST_F(OutputPipeTest, AdmitsNoSecondInstance) {
    char name[32];
    snprintf(name, sizeof name, "%s", outputPipeName);
    HANDLE second = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    EXPECT_EQ(createOutputPipe(), INVALID_HANDLE_VALUE);
}

} // namespace
