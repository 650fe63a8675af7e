// A later start of a single-instance application with second-start-method:
// it hands its working directory and arguments to the running instance and
// ends quietly, or shows the designed message when the instance does not
// take them. The instance's method runs on the stand-in VM, whose trace
// (KESTREL_STANDIN_TRACE) records every argument it received.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "handover/hand_over_message.h"
#include "handover/pipe_name.h"
#include "handover/pipe_security_win.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/hand_over_support.h"
#include "tests/probe/window_probe.h"
#include "util/handle_win.h"

namespace {

using e2e::FirstInstance;
using e2e::wide;
using e2e::WideProcess;

TEST(HandOver, ALaterStartHandsOverItsDirectoryAndArgumentsAndEndsWithoutABox) {
    FirstInstance first("hand_over");
    ASSERT_NE(first.window(), nullptr);
    const std::string e = "\xC3\xA9";
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";
    const std::string smiley = "\xF0\x9F\x98\x80";
    struct Case {
        std::string arguments;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a \"b c\"", {"a", "b c"}},
        {nihon + " \"" + e + " " + smiley + "\" " + smiley, {nihon, e + " " + smiley, smiley}},
        {"", {}},
    };
    std::string directory = e2e::scratchDirectory("later") + "\\" + nihon;
    ASSERT_TRUE(CreateDirectoryW(wide(directory).c_str(), nullptr));
    size_t calls = 0;
    for (const Case& c : cases) {
        WideProcess later(e2e::fixturePath("hand_over"), c.arguments, directory);
        EXPECT_EQ(later.exitCode(), 0u) << c.arguments;
        auto found = first.waitForCalls(++calls);
        ASSERT_EQ(found.size(), calls) << first.trace();
        std::vector<std::string> expected = {directory};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(found.back(), expected) << c.arguments;
    }
    std::string trace = first.trace();
    EXPECT_NE(trace.find("method-begin class=" + e2e::mutexNameOf("HandOver") + " method=open"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("thread=Kestrel second-start thread daemon=1"), std::string::npos) << trace;
    EXPECT_TRUE(first.running());
    // A hand-over that ends main: the listener stops, the VM goes, the
    // instance ends as it would without the key.
    WideProcess quit(e2e::fixturePath("hand_over"), "quit", directory);
    EXPECT_EQ(quit.exitCode(), 0u);
    EXPECT_EQ(first.exitCode(), 0u);
    trace = first.trace();
    size_t detached = trace.find("detach name=Kestrel second-start thread");
    ASSERT_NE(detached, std::string::npos) << trace;
    EXPECT_LT(detached, trace.find("destroy-begin")) << trace;
    EXPECT_NE(trace.find("destroy-end"), std::string::npos) << trace;
}

// An application wrapped with unicode = true, in a folder whose name the
// system's code page can't hold, started there with such arguments.
TEST(HandOver, AUnicodeApplicationInAUnicodeFolderHandsOverExactTexts) {
    const std::string name = "\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80";
    const std::string folder = e2e::scratchDirectory("unicode-hand-over") + "\\" + name;
    ASSERT_TRUE(CreateDirectoryW(wide(folder).c_str(), nullptr));
    const std::string program = folder + "\\hand_over_unicode.exe";
    ASSERT_TRUE(CopyFileW(wide(std::string(KESTREL_E2E_BINARY_DIR) + "\\unicode\\hand_over_unicode.exe").c_str(),
                          wide(program).c_str(), FALSE));
    FirstInstance first("hand_over_unicode", "", program);
    ASSERT_NE(first.window(), nullptr);
    WideProcess later(program, "\"" + name + " x\" " + name, folder);
    EXPECT_EQ(later.exitCode(), 0u);
    auto calls = first.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u) << first.trace();
    EXPECT_EQ(calls[0], (std::vector<std::string>{folder, name + " x", name}));
}

TEST(HandOver, TheRunningInstanceComesToTheFrontRestored) {
    FirstInstance first("hand_over");
    ASSERT_NE(first.window(), nullptr);
    ShowWindow(first.window(), SW_MINIMIZE);
    for (int tries = 0; tries < 50 && !IsIconic(first.window()); ++tries) Sleep(20);
    ASSERT_TRUE(IsIconic(first.window()));
    WideProcess later(e2e::fixturePath("hand_over"), "document.txt", first.scratch());
    EXPECT_EQ(later.exitCode(), 0u);
    EXPECT_FALSE(IsIconic(first.window()));
    EXPECT_EQ(GetForegroundWindow(), first.window());
}

TEST(HandOver, TenLaterStartsAtOnceAreAllServedOneAfterAnother) {
    FirstInstance first("hand_over");
    ASSERT_NE(first.window(), nullptr);
    std::vector<std::unique_ptr<WideProcess>> starts;
    for (int i = 0; i < 10; ++i) {
        starts.push_back(std::make_unique<WideProcess>(e2e::fixturePath("hand_over"), "n" + std::to_string(i),
                                                      first.scratch()));
    }
    for (auto& start : starts) EXPECT_EQ(start->exitCode(), 0u);
    auto calls = first.waitForCalls(10);
    ASSERT_EQ(calls.size(), 10u) << first.trace();
    std::vector<std::string> received;
    for (const auto& call : calls) {
        ASSERT_EQ(call.size(), 2u);
        received.push_back(call[1]);
    }
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"}));
    // One call at a time: each ends before the next begins.
    std::string trace = first.trace();
    size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        size_t begin = trace.find("method-begin", at);
        size_t end = trace.find("method-end", at);
        ASSERT_NE(end, std::string::npos) << trace;
        EXPECT_LT(begin, end) << trace;
        EXPECT_GT(trace.find("method-begin", begin + 1), end) << trace;
        at = end + 1;
    }
}

// The method is missing: the instance takes no hand-over, and the later
// start shows the designed message. A method that throws or takes longer
// than a later start waits has had the arguments: the later start ends
// quietly once they are received, and the instance runs on.
TEST(HandOver, WhenTheInstanceDoesNotTakeTheArgumentsTheMessageShows) {
    {
        FirstInstance first("hand_over_missing");
        ASSERT_NE(first.window(), nullptr);
        WideProcess later(e2e::fixturePath("hand_over_missing"), "a", first.scratch());
        later.expectAlreadyRunning();
        EXPECT_TRUE(first.running());
    }
    for (const char* fixture : {"hand_over_throwing", "hand_over_stalling"}) {
        SCOPED_TRACE(fixture);
        FirstInstance first(fixture);
        ASSERT_NE(first.window(), nullptr);
        WideProcess later(e2e::fixturePath(fixture), "a", first.scratch());
        EXPECT_EQ(later.exitCode(), 0u);
        bool called = false;
        for (int tries = 0; tries < 100 && !called; ++tries) {
            called = first.trace().find("method-begin") != std::string::npos;
            if (!called) Sleep(100);
        }
        EXPECT_TRUE(called) << first.trace();
        EXPECT_TRUE(first.running());
    }
}

// The instance started through a link to the executable's folder (as a
// junction, a subst or mapped drive or a short name would give another
// path): a later start by the real path still hands over, the file being
// the same.
TEST(HandOver, TheSameExecutableByAnotherPathTakesTheHandOver) {
    std::string linked = e2e::scratchDirectory("linked") + "\\folder";
    ASSERT_EQ(probe::runLinuxCommand("ln -s '" + probe::linuxPath(e2e::fixtureDirectory("hand_over")) + "' '" +
                                         probe::linuxPath(linked) + "'",
                                     e2e::exitTimeoutMs),
              0);
    FirstInstance first("hand_over", "", linked + "\\hand_over.exe");
    ASSERT_NE(first.window(), nullptr);
    WideProcess later(e2e::fixturePath("hand_over"), "by-the-real-path", first.scratch());
    EXPECT_EQ(later.exitCode(), 0u);
    auto calls = first.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u) << first.trace();
    EXPECT_EQ(calls[0].back(), "by-the-real-path");
}

// Later starts in bursts (three, then ten as Explorer starts one per
// selected file) against a method that takes 3 s a document: each is told
// of its receipt at once and ends without a message, and every one is
// served, one call after another.
TEST(HandOver, BurstsAgainstASlowMethodAreAllReceivedAtOnceAndServedInTurn) {
    FirstInstance first("hand_over_slow");
    ASSERT_NE(first.window(), nullptr);
    size_t served = 0;
    for (int burst : {3, 10}) {
        std::vector<std::unique_ptr<WideProcess>> starts;
        for (int i = 0; i < burst; ++i) {
            starts.push_back(std::make_unique<WideProcess>(e2e::fixturePath("hand_over_slow"), "doc" + std::to_string(i),
                                                          first.scratch()));
        }
        for (auto& start : starts) EXPECT_EQ(start->exitCode(), 0u) << "told, yet served";
        served += static_cast<size_t>(burst);
        std::vector<std::vector<std::string>> calls;
        DWORD begun = GetTickCount();
        while ((calls = first.calls()).size() < served && GetTickCount() - begun < 3500u * burst + 20000u) Sleep(200);
        EXPECT_EQ(calls.size(), served) << first.trace();
    }
}

// The name of the instance's pipe, made as the launcher makes it.
std::string pipeNameOf(const std::string& mainClass) {
    char sid[256];
    char name[256];
    EXPECT_TRUE(currentUserSidText(sid, sizeof sid));
    EXPECT_TRUE(formatHandOverPipeName(name, sizeof name, e2e::mutexNameOf(mainClass).c_str(), sid, currentSessionId()));
    return name;
}

// A connection of a client of its own, once a pipe instance is free.
HANDLE connectRaw(const std::string& pipe) {
    HANDLE client = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 50 && client == INVALID_HANDLE_VALUE; ++tries) {
        client = CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE) WaitNamedPipeA(pipe.c_str(), 200);
    }
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << pipe << " error " << GetLastError();
    return client;
}

// Sends bytes on a connection of its own and keeps it until the instance
// lets it go (a pipe's unread bytes may be lost once its client has closed).
void sendRaw(const std::string& pipe, const std::string& bytes) {
    HANDLE client = connectRaw(pipe);
    if (client == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(client, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    char answer;
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(client, &answer, 1, &read, nullptr) && read > 0) << "a damaged message was answered";
    CloseHandle(client);
}

std::string header(uint32_t bodyLength) {
    std::string bytes = "KSH1";
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(bodyLength >> (8 * i));
    return bytes;
}

TEST(HandOver, DamagedMessagesAreDroppedAndCountedAndTheInstanceServesOn) {
    std::string diagnostics = e2e::scratchDirectory("hand-over-diagnostics") + "\\diagnose.txt";
    FirstInstance first("hand_over", diagnostics);
    ASSERT_NE(first.window(), nullptr);
    std::string pipe = pipeNameOf("HandOver");
    sendRaw(pipe, "GET / HTTP/1.0\r\n\r\n");
    sendRaw(pipe, header(static_cast<uint32_t>(handOverMaximumBytes)));
    sendRaw(pipe, header(100) + "only a part");
    std::string malformed = header(8);
    malformed += std::string("\x05\x00\x00\x00\x01\x00\x00\x00", 8);
    sendRaw(pipe, malformed);
    // Connected and silent: the instance waits a while, then serves the next.
    sendRaw(pipe, "");
    WideProcess later(e2e::fixturePath("hand_over"), "after", first.scratch());
    EXPECT_EQ(later.exitCode(), 0u);
    auto calls = first.waitForCalls(1);
    ASSERT_EQ(calls.size(), 1u) << first.trace();
    EXPECT_EQ(calls[0].back(), "after");
    std::string notes = probe::readFile(diagnostics);
    for (const char* line : {"dropped a message (not a message), 1 so far", "dropped a message (too large), 2 so far",
                             "dropped a message (cut short), 3 so far", "dropped a message (malformed), 4 so far",
                             "dropped a message (cut short), 5 so far"}) {
        EXPECT_NE(notes.find(line), std::string::npos) << line << "\nin:\n" << notes;
    }
}

// A later start busy elsewhere reads its answer only a moment after the
// instance has sent it: the answer waits for it.
TEST(HandOver, AnAnswerReadLateStillArrives) {
    FirstInstance first("hand_over");
    ASSERT_NE(first.window(), nullptr);
    std::u16string directory = u"C:\\", argument = u"late";
    const char16_t* texts[] = {directory.c_str(), argument.c_str()};
    const uint32_t lengths[] = {static_cast<uint32_t>(directory.size()), static_cast<uint32_t>(argument.size())};
    std::string message(writeHandOverMessage(texts, lengths, 2, nullptr), '\0');
    writeHandOverMessage(texts, lengths, 2, reinterpret_cast<unsigned char*>(&message[0]));
    HeldFile client(connectRaw(pipeNameOf("HandOver")));
    ASSERT_TRUE(client.held());
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(client.get(), message.data(), static_cast<DWORD>(message.size()), &written, nullptr));
    ASSERT_EQ(first.waitForCalls(1).size(), 1u) << first.trace();
    Sleep(500);
    char answer = 0;
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(client.get(), &answer, 1, &read, nullptr)) << "error " << GetLastError();
    EXPECT_EQ(answer, static_cast<char>(handOverAccepted));
}

// An ordinary instance's pipe lets in its user alone and carries no
// integrity label (a privileged instance's does: tests/e2e/privileged).
TEST(HandOver, AnOrdinaryInstancesPipeDescriptorNamesItsUserAndNoLabel) {
    OwnerOnlySecurity security;
    ASSERT_TRUE(makeOwnerOnlySecurity(&security));
    char* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorA(&security.descriptor, SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    std::string sddl = text;
    LocalFree(text);
    char user[256];
    ASSERT_TRUE(currentUserSidText(user, sizeof user));
    EXPECT_EQ(sddl, std::string("D:(A;;GA;;;") + user + ")");
    BOOL present = TRUE, defaulted = FALSE;
    PACL sacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(&security.descriptor, &present, &sacl, &defaulted));
    EXPECT_FALSE(present);
}

// Someone else's program that took the pipe's name first receives nothing: a
// later start sends only to this user's process of its own executable.
TEST(HandOver, ALaterStartSendsNothingToAPipeOfAnotherProgram) {
    e2e::HeldMutex instance(e2e::mutexNameOf("HandOver"));
    std::string name = pipeNameOf("HandOver");
    HANDLE squatter = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
    OVERLAPPED connect{};
    connect.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ConnectNamedPipe(squatter, &connect);
    WideProcess later(e2e::fixturePath("hand_over"), "secret", e2e::scratchDirectory("squatted"));
    later.expectAlreadyRunning();
    DWORD available = 0;
    PeekNamedPipe(squatter, nullptr, 0, nullptr, &available, nullptr);
    EXPECT_EQ(available, 0u) << "the later start sent its message to another program";
    CloseHandle(connect.hEvent);
    CloseHandle(squatter);
}

} // namespace
