#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "invoke/output_pipe_win.h"
#include "invoke/standard_streams_win.h"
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

TEST_F(OutputPipeTest, PassesLinesUntilTheClientCloses) {
    openClient();
    startReader();
    write("first\r\nsecond\n");
    write(std::string(1500, 'x') + "\n");
    write("no line end");
    CloseHandle(client);
    client = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
    EXPECT_FALSE(run.result);
    EXPECT_EQ(chunks, (std::vector<std::string>{"first\r\n", "second\n", std::string(1024, 'x'),
                                                std::string(476, 'x') + "\n"}));
}

TEST_F(OutputPipeTest, ClosingTheServerEndStopsAWaitingReader) {
    openClient();
    startReader();
    write("held\n");
    CloseHandle(server);
    server = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(readerEnded());
    EXPECT_FALSE(run.result);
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
