// The parameter value list: count, then pointers, read and written with
// explicit copies (the pointers follow the 2-byte count unaligned).
#include "plugin/dblib/RemoteProcedure.h"

#include <cstdint>
#include <cstring>

#include "kivo/HostAbi.h"

namespace kivo {

namespace {

// Keeps the value buffers of a pending remote call in one relocatable block that grows by a
// pointer per appended buffer. Appending creates the block on demand and takes over the buffer
// only when it returns true; resetting frees the buffers first and the block after them. The
// stored count is what both walk by, so it must match the pointers behind it.
constexpr std::size_t kCountSize = sizeof(std::int16_t);
constexpr std::size_t kPointerSize = sizeof(void*);

// With 8-byte pointers, index 0 lies at byte 2 and index 3 at byte 26. Given the count itself, the
// result is the size of the whole list.
std::size_t PointerOffset(int index) { return kCountSize + static_cast<std::size_t>(index) * kPointerSize; }

void* PointerAt(const std::uint8_t* list, int index) {
    void* pointer = nullptr;
    std::memcpy(&pointer, list + PointerOffset(index), kPointerSize);
    return pointer;
}

}  // namespace

tb::Handle NewParameterValueList() { return tb::NewHandle(kCountSize); }

void ResetParameterValues(tb::Handle& list) {
    if (list == tb::kNullHandle) return;
    {
        // The inner scope releases the lock before the handle is disposed.
        tb::HandleLock lock(list);
        if (const std::uint8_t* bytes = lock.data()) {
            const int count = abi::Get16(bytes);
            for (int i = 0; i < count; ++i) tb::DisposePtr(PointerAt(bytes, i));
        }
    }
    tb::DisposeHandle(list);
    list = tb::kNullHandle;
}

bool KeepParameterValue(tb::Handle& list, void* buffer) {
    if (list == tb::kNullHandle) list = NewParameterValueList();
    if (list == tb::kNullHandle) return false;
    const int count = ParameterValueCount(list);
    // A failed resize returns before the count changes, so the list stays valid without the new
    // buffer.
    if (!tb::SetHandleSize(list, PointerOffset(count + 1))) return false;
    tb::HandleLock lock(list);
    std::memcpy(lock.data() + PointerOffset(count), &buffer, kPointerSize);
    abi::Put16(lock.data(), count + 1);
    return true;
}

int ParameterValueCount(tb::Handle list) {
    if (list == tb::kNullHandle) return 0;
    tb::HandleLock lock(list);
    return lock.data() != nullptr ? abi::Get16(lock.data()) : 0;
}

}  // namespace kivo
