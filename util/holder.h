#pragma once

#include <cstdlib>

// One holder for every kind of resource that a function opens and must give
// back on every way out: Kind names the handle type, its empty value and its
// closer, which never reports. Process-wide handles stay plain values.
template <typename Kind>
class Holder {
public:
    using Handle = typename Kind::Handle;

    Holder() = default;
    explicit Holder(Handle handle) : handle_(handle) {}
    ~Holder() { close(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    Handle get() const { return handle_; }
    bool held() const { return handle_ != Kind::empty(); }
    // For calls that return the handle through an argument; closes the old one.
    Handle* receive() {
        close();
        return &handle_;
    }

private:
    void close() {
        if (held()) Kind::close(handle_);
        handle_ = Kind::empty();
    }

    Handle handle_ = Kind::empty();
};

// Heap memory from malloc, calloc or realloc.
template <typename Type>
struct HeapMemoryKind {
    using Handle = Type*;
    static Type* empty() { return nullptr; }
    static void close(Type* memory) { free(memory); }
};
template <typename Type>
using HeldMemory = Holder<HeapMemoryKind<Type>>;
