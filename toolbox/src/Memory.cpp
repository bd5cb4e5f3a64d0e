// Relocatable blocks behind generation-checked handles, plain blocks, the
// memory error and the free-memory figure. A block's bytes live in their own
// heap buffer, so its address stays put while the block is locked. Locking,
// unlocking and reading a block take only the block's own latch; making,
// resizing and disposing of blocks take the heap's mutex as well.
#include "toolbox/Memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "SlotTable.h"

namespace tb {
namespace {

// Every block counts against this budget; FreeMem reports what is left of it.
constexpr std::size_t kMemoryBudget = std::size_t{1} << 30;
constexpr std::size_t kMaxBlockSize = 0x7FFFFFFF;

// A block's bytes sit in one malloc'd buffer of `capacity` bytes, of which
// the first `size` are the block's. Growth beyond the capacity reallocates
// with room to spare (half as much again), so a block grown a little at a
// time is moved only a logarithmic number of times; large buffers are
// remapped by the C library rather than copied.
struct FreeBytes {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
// The lock count is the count of the block's slot.
struct Block {
    std::unique_ptr<std::uint8_t, FreeBytes> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// Room to allocate for a block of `size` bytes that is growing from `capacity`.
std::size_t GrownCapacity(std::size_t capacity, std::size_t size) {
    return std::max(size, capacity + capacity / 2);
}

// Slack above which an unlocked block that shrinks gives its room back.
constexpr std::size_t kShrinkSlack = 4096;

struct Heap {
    std::mutex mutex;                 // adding, resizing, removing; liveBytes
    detail::SlotTable<Block> blocks;  // read without the mutex
    std::size_t liveBytes = 0;        // relocatable and plain blocks
};

// Made before any code runs and never destroyed, so every call finds it.
constinit Heap gHeap;

using Blocks = detail::SlotTable<Block>;

std::atomic<std::int16_t> gMemError{noErr};
std::atomic<int> gFailCountdown{0};

void SetMemError(std::int16_t err) { gMemError.store(err, std::memory_order_relaxed); }

// True when this allocation is the one a test asked to fail.
bool InjectedFailure() {
    int current = gFailCountdown.load();
    while (current > 0) {
        if (gFailCountdown.compare_exchange_weak(current, current - 1)) return current == 1;
    }
    return false;
}

// Whether `extra` more bytes fit the budget; the caller holds the heap's mutex.
bool FitsBudget(const Heap& heap, std::size_t extra) {
    return extra <= kMaxBlockSize && heap.liveBytes + extra <= kMemoryBudget;
}

// Fills a new block (zeros when `bytes` is null); on failure returns false.
bool FillBlock(Block& block, const void* bytes, std::size_t size) {
    const std::size_t room = std::max<std::size_t>(size, 1);  // a non-null address even when empty
    auto* buffer = static_cast<std::uint8_t*>(bytes != nullptr ? std::malloc(room) : std::calloc(room, 1));
    if (buffer == nullptr) return false;
    if (bytes != nullptr && size != 0) std::memcpy(buffer, bytes, size);
    block.bytes.reset(buffer);
    block.size = size;
    block.capacity = room;
    return true;
}

// Moves the block's bytes into a buffer of `capacity` bytes; false when
// memory is short (the block is unchanged then).
bool Reallocate(Block& block, std::size_t capacity) {
    auto* buffer = static_cast<std::uint8_t*>(std::realloc(block.bytes.get(), capacity));
    if (buffer == nullptr) return false;
    (void)block.bytes.release();
    block.bytes.reset(buffer);
    block.capacity = capacity;
    return true;
}

// Plain blocks carry their size in front of the caller's bytes.
constexpr std::size_t kPtrHeader = alignof(std::max_align_t);

}  // namespace

Handle NewHandleFromBytes(const void* bytes, std::size_t size) {
    // A block larger than the whole budget fails before any memory is taken;
    // the budget itself is checked when the block is added, in one step.
    Block block;  // freed after the mutex is let go when it cannot be added
    if (InjectedFailure() || size > std::min(kMaxBlockSize, kMemoryBudget) || !FillBlock(block, bytes, size)) {
        SetMemError(memFullErr);
        return kNullHandle;
    }
    Heap& heap = gHeap;
    std::lock_guard lock(heap.mutex);
    const Handle h = FitsBudget(heap, size) ? heap.blocks.Add(std::move(block)) : kNullHandle;
    if (h == kNullHandle) {
        SetMemError(memFullErr);
        return kNullHandle;
    }
    heap.liveBytes += size;
    SetMemError(noErr);
    return h;
}

Handle NewHandle(std::size_t size) { return NewHandleFromBytes(nullptr, size); }

void DisposeHandle(Handle h) {
    if (h == kNullHandle) {
        SetMemError(noErr);
        return;
    }
    Heap& heap = gHeap;
    Block removed;  // freed after the mutex is let go
    std::lock_guard lock(heap.mutex);
    if (!heap.blocks.Remove(h, &removed)) {
        SetMemError(nilHandleErr);
        return;
    }
    heap.liveBytes -= removed.size;
    SetMemError(noErr);
}

// A locked block may shrink and may grow within the room its buffer already
// has; growth that needs a new buffer (a move) fails with memLockedErr.
// Grown bytes read as zeros.
bool SetHandleSize(Handle h, std::size_t size) {
    Heap& heap = gHeap;
    std::lock_guard lock(heap.mutex);
    std::int16_t err = noErr;
    const bool found = heap.blocks.With(h, [&](Block& block, std::uint32_t lockCount) {
        const bool locked = lockCount > 0;
        const std::size_t old = block.size;
        if (size > old) {
            if (locked && size > block.capacity) {
                err = memLockedErr;
                return;
            }
            if (InjectedFailure() || !FitsBudget(heap, size - old) ||
                (size > block.capacity && !Reallocate(block, GrownCapacity(block.capacity, size)))) {
                err = memFullErr;
                return;
            }
            std::memset(block.bytes.get() + old, 0, size - old);
            heap.liveBytes += size - old;
        } else {
            heap.liveBytes -= old - size;
            if (!locked && block.capacity - size > kShrinkSlack)
                Reallocate(block, std::max<std::size_t>(size, 1));  // a failed shrink keeps the larger buffer
        }
        block.size = size;
    });
    SetMemError(found ? err : nilHandleErr);
    return found && err == noErr;
}

std::size_t GetHandleSize(Handle h) {
    std::size_t size = 0;
    const bool found = gHeap.blocks.With(h, [&](const Block& block, std::uint32_t) { size = block.size; });
    SetMemError(found ? noErr : nilHandleErr);
    return size;
}

bool IsValidHandle(Handle h) { return gHeap.blocks.Resolves(h); }

void HLock(Handle h) { HLockBlock(h); }

void HUnlock(Handle h) {
    SetMemError(gHeap.blocks.CountDown(h) ? noErr : nilHandleErr);
}

bool IsHandleLocked(Handle h) {
    std::uint32_t lockCount = 0;
    return gHeap.blocks.Resolves(h, &lockCount) && lockCount > 0;
}

std::uint8_t* HandleAddress(Handle h) {
    std::uint8_t* address = nullptr;
    gHeap.blocks.With(h, [&](const Block& block, std::uint32_t) { address = block.bytes.get(); });
    return address;
}

LockedBlock HLockBlock(Handle h) {
    LockedBlock locked{nullptr, 0};
    const bool found = gHeap.blocks.With(h, [&](const Block& block, std::uint32_t& lockCount) {
        if (lockCount < Blocks::kMaxCount) ++lockCount;
        locked = {block.bytes.get(), block.size};
    });
    SetMemError(found ? noErr : nilHandleErr);
    return locked;
}

void* NewPtr(std::size_t size) {
    Heap& heap = gHeap;
    {
        // The block's bytes count from here; given back if the C library has no room.
        std::lock_guard lock(heap.mutex);
        if (InjectedFailure() || !FitsBudget(heap, size)) {
            SetMemError(memFullErr);
            return nullptr;
        }
        heap.liveBytes += size;
    }
    auto* raw = static_cast<std::uint8_t*>(std::calloc(1, kPtrHeader + size));
    if (raw == nullptr) {
        std::lock_guard lock(heap.mutex);
        heap.liveBytes -= size;
        SetMemError(memFullErr);
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof size);
    SetMemError(noErr);
    return raw + kPtrHeader;
}

void DisposePtr(void* p) {
    SetMemError(noErr);
    if (p == nullptr) return;
    auto* raw = static_cast<std::uint8_t*>(p) - kPtrHeader;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    std::free(raw);
    Heap& heap = gHeap;
    std::lock_guard lock(heap.mutex);
    heap.liveBytes -= size;
}

std::int16_t MemError() { return gMemError.load(std::memory_order_relaxed); }

std::int32_t FreeMem() {
    Heap& heap = gHeap;
    std::lock_guard lock(heap.mutex);
    const std::size_t left = heap.liveBytes >= kMemoryBudget ? 0 : kMemoryBudget - heap.liveBytes;
    return static_cast<std::int32_t>(std::min<std::size_t>(left, kMaxBlockSize));
}

// Blocks never need purging or compacting here; both succeed.
void PurgeMem(std::int32_t) { SetMemError(noErr); }

std::int32_t CompactMem(std::int32_t) {
    SetMemError(noErr);
    return FreeMem();
}

void BlockMove(const void* from, void* to, std::size_t count) {
    if (count != 0) std::memmove(to, from, count);
}

namespace testing {

void FailNthAllocation(int n) { gFailCountdown.store(n > 0 ? n : 0); }

bool AllocationFailurePending() { return gFailCountdown.load() > 0; }

int LiveHandleCount() {
    Heap& heap = gHeap;
    std::lock_guard lock(heap.mutex);
    return static_cast<int>(heap.blocks.LiveCount());
}

}  // namespace testing
}  // namespace tb
