// Counted lists in relocatable blocks; every access locks the block.
#include "plugin/core/CountedList.h"

#include "kivo/HostAbi.h"

namespace kivo {

namespace {

constexpr std::size_t kCountOffset = 0;
constexpr std::size_t kSizeOffset = 2;

// The zero defaults stand for a missing list: with count 0, InRange refuses every index and the
// search loop never runs.
struct Header {
    int count = 0;
    std::size_t elementSize = 0;
};

// The header of a locked list; empty when the block is gone or too short.
Header ReadHeader(const tb::HandleLock& lock) {
    if (lock.data() == nullptr || lock.sizeWhenLocked() < kCountedListHeader) return {};
    return {abi::Get16(lock.data() + kCountOffset),
            static_cast<std::size_t>(abi::GetU16(lock.data() + kSizeOffset))};
}

// Returns a copy and releases the lock on return, so callers can resize the block afterwards. The
// copy does not follow later changes to the list.
Header ReadHeader(tb::Handle list) {
    const tb::HandleLock lock(list);
    return ReadHeader(lock);
}

// With 10-byte elements, index 2 starts at 4 + 2 * 10 = 24. An index equal to the count gives the
// end of the list, which appending and removing use as a block size or write position.
std::size_t ElementOffset(const Header& header, int index) {
    return kCountedListHeader + static_cast<std::size_t>(index) * header.elementSize;
}

bool InRange(const Header& header, int index) { return index >= 0 && index < header.count; }

}  // namespace

// Allocates the header alone. The element size stored here is what every later offset and copy
// length is computed from.
tb::Handle NewCountedList(std::size_t elementSize) {
    tb::Handle list = tb::NewHandle(kCountedListHeader);
    if (list == tb::kNullHandle) return list;
    tb::HandleLock lock(list);
    abi::Put16(lock.data() + kCountOffset, 0);
    abi::Put16(lock.data() + kSizeOffset, static_cast<std::int32_t>(elementSize));
    return list;
}

int CountedListCount(tb::Handle list) { return ReadHeader(list).count; }

int CountedListCount(const tb::HandleLock& lock) { return ReadHeader(lock).count; }

std::size_t CountedListElementSize(tb::Handle list) { return ReadHeader(list).elementSize; }

// With three 10-byte elements, the new one goes to offset 34, the block grows to 44 bytes and the
// count becomes 4.
bool AppendCountedListElement(tb::Handle list, const void* element) {
    if (!tb::IsValidHandle(list)) return false;
    const Header header = ReadHeader(list);
    const std::size_t offset = ElementOffset(header, header.count);
    // The block is resized before it is locked, since growing may move it. On failure neither the
    // count nor the elements have been touched.
    if (!tb::SetHandleSize(list, offset + header.elementSize)) return false;
    tb::HandleLock lock(list);
    tb::BlockMove(element, lock.data() + offset, header.elementSize);
    abi::Put16(lock.data() + kCountOffset, header.count + 1);
    return true;
}

void RemoveCountedListElement(tb::Handle list, int index) {
    const Header header = ReadHeader(list);
    if (!InRange(header, index)) return;
    {
        tb::HandleLock lock(list);
        // Removing index 1 of four 10-byte elements moves 2 * 10 = 20 bytes from offset 24 to
        // offset 14. For the last element the length is 0.
        const std::size_t later = static_cast<std::size_t>(header.count - index - 1) * header.elementSize;
        // Source and destination overlap when more than one element follows, so the move has to
        // cope with overlapping ranges.
        tb::BlockMove(lock.data() + ElementOffset(header, index + 1), lock.data() + ElementOffset(header, index),
                      later);
        abi::Put16(lock.data() + kCountOffset, header.count - 1);
    }
    // Runs after the inner scope has released the lock. `header` still holds the old count, so
    // count - 1 is the new one: four 10-byte elements shrink to 34 bytes.
    tb::SetHandleSize(list, ElementOffset(header, header.count - 1));  // shrinking cannot fail
}

bool ClearCountedList(tb::Handle list, std::size_t elementSize) {
    {
        const tb::HandleLock lock(list);
        const Header header = ReadHeader(lock);
        // A block too short for a header reads as element size 0, so it is refused here for any
        // nonzero `elementSize`.
        if (lock.data() == nullptr || header.elementSize != elementSize) return false;
        if (header.count == 0 && lock.sizeWhenLocked() == kCountedListHeader) return true;  // empty already
        abi::Put16(lock.data() + kCountOffset, 0);
    }
    tb::SetHandleSize(list, kCountedListHeader);  // shrinking cannot fail
    return true;
}

bool ReadCountedListElement(tb::Handle list, int index, void* element) {
    const tb::HandleLock lock(list);
    const Header header = ReadHeader(lock);
    if (!InRange(header, index)) return false;
    // The length comes from the list's own header, so the caller's buffer must hold at least that
    // many bytes.
    tb::BlockMove(lock.data() + ElementOffset(header, index), element, header.elementSize);
    return true;
}

bool WriteCountedListElement(tb::Handle list, int index, const void* element) {
    const tb::HandleLock lock(list);
    const Header header = ReadHeader(lock);
    if (!InRange(header, index)) return false;
    tb::BlockMove(element, lock.data() + ElementOffset(header, index), header.elementSize);
    return true;
}

// The address is good only while the caller's lock lasts.
const std::uint8_t* CountedListElement(const tb::HandleLock& lock, int index) {
    const Header header = ReadHeader(lock);
    return InRange(header, index) ? lock.data() + ElementOffset(header, index) : nullptr;
}

int FindCountedListElement(tb::Handle list, std::size_t keyOffset, std::uint32_t key, void* element) {
    const tb::HandleLock lock(list);
    const Header header = ReadHeader(lock);
    // The 4-byte key must lie inside the element: the registry's connection field ends at 4 + 4 =
    // 8, within 10. A missing list has element size 0 and leaves here too.
    if (keyOffset + 4 > header.elementSize) return -1;
    for (int index = 0; index < header.count; ++index) {
        const std::uint8_t* bytes = lock.data() + ElementOffset(header, index);
        if (abi::GetU32(bytes + keyOffset) != key) continue;
        // `element` is written on a match only, so a buffer the caller zeroed stays zero after a
        // miss.
        tb::BlockMove(bytes, element, header.elementSize);
        return index;
    }
    return -1;
}

}  // namespace kivo
