// The holders of util/handle_win.h: each handle is closed exactly once, by
// the holder that owns it last, unless it was released.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "util/handle_win.h"

namespace {

// GetHandleInformation fails on a handle value that is no longer open.
bool isOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// This creates an unnamed, manual-reset, unsignalled event, used only as a handle to own and
// close.
HANDLE newEvent() {
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TEST(HandleHolder, ResetClosesTheHeldHandleAndTakesTheNext) {
    HANDLE first = newEvent();
    HANDLE second = newEvent();
    {
        HeldHandle held(first);
        // Resetting to a new handle closes the old one first.
        held.reset(second);
        EXPECT_FALSE(isOpen(first));
        EXPECT_EQ(held.get(), second);
        // Reset with no argument closes and empties the holder, which then reads as null.
        held.reset();
        EXPECT_FALSE(isOpen(second));
        EXPECT_FALSE(held.held());
        EXPECT_EQ(held.get(), nullptr);
    }
}

TEST(HandleHolder, ReleaseGivesTheHandleUpWithoutClosingIt) {
    HANDLE event = newEvent();
    HANDLE released = nullptr;
    {
        HeldHandle held(event);
        // After release the holder has nothing to close when it goes out of scope.
        released = held.release();
        EXPECT_FALSE(held.held());
    }
    EXPECT_EQ(released, event);
    EXPECT_TRUE(isOpen(event));
    // The test now owns the released handle and closes it.
    CloseHandle(event);
}

TEST(HandleHolder, MovingHandsOwnershipOnAndClosesWhatTheTargetHeld) {
    HANDLE first = newEvent();
    HANDLE second = newEvent();
    {
        HeldHandle source(first);
        // The move constructor leaves the source empty, so only one holder would close first.
        HeldHandle moved(std::move(source));
        EXPECT_FALSE(source.held());
        EXPECT_EQ(moved.get(), first);

        HeldHandle target(second);
        // Move assignment closes second, the handle the target held, before it takes first.
        target = std::move(moved);
        EXPECT_FALSE(isOpen(second));
        EXPECT_FALSE(moved.held());
        EXPECT_EQ(target.get(), first);
        EXPECT_TRUE(isOpen(first));
    }
    // Only the target closed first, when its scope ended, and moved and source held nothing.
    EXPECT_FALSE(isOpen(first));
}

// A file holder is empty with INVALID_HANDLE_VALUE, which CreateFile gives
// on failure: a failed open is nothing to close.
TEST(HandleHolder, AFileHolderTakesAFailedOpenAsEmpty) {
    // A path on a drive expected not to exist makes CreateFileA fail.
    HeldFile file(CreateFileA("Z:\\no\\such\\kestrel\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(file.held());
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
    // The running executable is an existing file to open; FILE_SHARE_READ lets this read open
    // share it with other readers.
    file.reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.held());
    HANDLE opened = file.get();
    file.reset();
    EXPECT_FALSE(isOpen(opened));
    // An empty file holder reads INVALID_HANDLE_VALUE, not null.
    EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
}

} // namespace
