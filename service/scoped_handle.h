#pragma once

#include <windows.h>

// Closes a handle of the service manager or the registry when the function
// that opened it returns, on every path.
template <typename Handle, auto close>
class ScopedHandle {
public:
    explicit ScopedHandle(Handle handle = nullptr) : handle_(handle) {}
    ~ScopedHandle() {
        if (handle_ != nullptr) close(handle_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle get() const { return handle_; }
    Handle* out() { return &handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    Handle handle_;
};

using ScopedServiceHandle = ScopedHandle<SC_HANDLE, CloseServiceHandle>;
using ScopedKey = ScopedHandle<HKEY, RegCloseKey>;
