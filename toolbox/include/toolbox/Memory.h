// Toolbox memory: relocatable blocks behind 32-bit handles, plain blocks,
// the memory error, and 32-bit references that stand for native addresses in
// host-shared slots that hold 4 bytes. Shared by the plug-in and the host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tb {

// A handle is an index plus a generation: a released handle never resolves.
using Handle = std::uint32_t;
inline constexpr Handle kNullHandle = 0;

// Memory errors (MemError).
inline constexpr std::int16_t noErr = 0;
inline constexpr std::int16_t memFullErr = -108;
inline constexpr std::int16_t nilHandleErr = -109;
inline constexpr std::int16_t memLockedErr = -117;

// Relocatable blocks. Each call sets MemError (0 on success).
Handle NewHandle(std::size_t size);                 // zero-filled; kNullHandle on failure
Handle NewHandleFromBytes(const void* bytes, std::size_t size);
void DisposeHandle(Handle h);                       // a stale or null handle is ignored
bool SetHandleSize(Handle h, std::size_t size);     // keeps the contents; fails on a locked block that must move
std::size_t GetHandleSize(Handle h);                // 0 for an invalid handle (MemError nilHandleErr)
bool IsValidHandle(Handle h);                       // live and not released
void HLock(Handle h);                               // nestable lock count
void HUnlock(Handle h);
bool IsHandleLocked(Handle h);
// The block's current address; nullptr for an invalid handle. Callers lock the
// block (HandleLock) while they use the address.
std::uint8_t* HandleAddress(Handle h);

// HLock, HandleAddress and GetHandleSize in one step: {nullptr, 0} (and
// nothing locked) for an invalid handle.
struct LockedBlock {
    std::uint8_t* data;
    std::size_t size;
};
LockedBlock HLockBlock(Handle h);

// RAII lock of a handle around access through its address. A locked block
// never moves, so the address is taken once, when the lock is taken.
class HandleLock {
public:
    explicit HandleLock(Handle h) : h_(h), block_(HLockBlock(h)) {}
    ~HandleLock() { if (block_.data != nullptr) HUnlock(h_); }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    std::uint8_t* data() const { return block_.data; }
    std::size_t sizeWhenLocked() const { return block_.size; }  // the block's size when the lock was taken
private:
    Handle h_;
    LockedBlock block_;
};

// RAII owner of a handle (released unless handed on with release()).
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle h) : h_(h) {}
    ~OwnedHandle() { if (h_) DisposeHandle(h_); }
    OwnedHandle(OwnedHandle&& o) noexcept : h_(o.h_) { o.h_ = kNullHandle; }
    OwnedHandle& operator=(OwnedHandle&& o) noexcept {
        if (this != &o) { if (h_) DisposeHandle(h_); h_ = o.h_; o.h_ = kNullHandle; }
        return *this;
    }
    Handle get() const { return h_; }
    Handle release() { Handle h = h_; h_ = kNullHandle; return h; }
    explicit operator bool() const { return h_ != kNullHandle; }
private:
    Handle h_ = kNullHandle;
};

// Plain (non-relocatable) blocks.
void* NewPtr(std::size_t size);                     // zero-filled; nullptr on failure (MemError)
void DisposePtr(void* p);

std::int16_t MemError();
std::int32_t FreeMem();                             // free-memory figure, bytes
void PurgeMem(std::int32_t bytesNeeded);
std::int32_t CompactMem(std::int32_t bytesNeeded);
void BlockMove(const void* from, void* to, std::size_t count);  // overlapping runs allowed

// 32-bit references for native addresses placed in 4-byte host-shared slots.
// A reference stays valid until released; 0 stands for nullptr.
using AddressRef = std::uint32_t;
AddressRef RefFromAddress(void* address);
void* AddressFromRef(AddressRef ref);               // nullptr for 0 or a released reference
void ReleaseRef(AddressRef ref);

class ScopedRef {
public:
    explicit ScopedRef(void* address) : ref_(RefFromAddress(address)) {}
    ~ScopedRef() { ReleaseRef(ref_); }
    ScopedRef(const ScopedRef&) = delete;
    ScopedRef& operator=(const ScopedRef&) = delete;
    AddressRef get() const { return ref_; }
private:
    AddressRef ref_;
};

namespace testing {
// Make the Nth allocation from now (1 = the next) fail with memFullErr;
// 0 switches injection off. Counts NewHandle, NewHandleFromBytes, growing
// SetHandleSize and NewPtr.
void FailNthAllocation(int n);
// Whether an allocation failure set with FailNthAllocation is still to come.
bool AllocationFailurePending();
int LiveHandleCount();
}  // namespace testing

}  // namespace tb
