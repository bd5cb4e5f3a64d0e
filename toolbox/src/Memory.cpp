// Relocatable blocks behind generation-checked handles, plain blocks, the
// memory error and the free-memory figure. A block's bytes live in their own
// heap buffer, so its address stays put while the block is locked.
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
struct Block {
    std::unique_ptr<std::uint8_t, FreeBytes> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::uint32_t lockCount = 0;
};

// Room to allocate for a block of `size` bytes that is growing from `capacity`.
std::size_t GrownCapacity(std::size_t capacity, std::size_t size) {
    return std::max(size, capacity + capacity / 2);
}

// Slack above which an unlocked block that shrinks gives its room back.
constexpr std::size_t kShrinkSlack = 4096;

struct Heap {
    std::mutex mutex;
    detail::SlotTable<Block> blocks;
    std::size_t liveBytes = 0;  // relocatable and plain blocks
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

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
    if (InjectedFailure()) {
        SetMemError(memFullErr);
        return kNullHandle;
    }
    Block block;
    Heap& heap = TheHeap();
    {
        std::lock_guard lock(heap.mutex);
        if (!FitsBudget(heap, size)) {
            SetMemError(memFullErr);
            return kNullHandle;
        }
    }
    if (!FillBlock(block, bytes, size)) {
        SetMemError(memFullErr);
        return kNullHandle;
    }
    std::lock_guard lock(heap.mutex);
    const Handle h = heap.blocks.Add(std::move(block));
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
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = heap.blocks.Find(h);
    if (block == nullptr) {
        SetMemError(nilHandleErr);
        return;
    }
    heap.liveBytes -= block->size;
    heap.blocks.Remove(h);
    SetMemError(noErr);
}

// A locked block may shrink and may grow within the room its buffer already
// has; growth that needs a new buffer (a move) fails with memLockedErr.
// Grown bytes read as zeros.
bool SetHandleSize(Handle h, std::size_t size) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = heap.blocks.Find(h);
    if (block == nullptr) {
        SetMemError(nilHandleErr);
        return false;
    }
    const std::size_t old = block->size;
    if (size > old) {
        if (block->lockCount > 0 && size > block->capacity) {
            SetMemError(memLockedErr);
            return false;
        }
        if (InjectedFailure() || !FitsBudget(heap, size - old) ||
            (size > block->capacity && !Reallocate(*block, GrownCapacity(block->capacity, size)))) {
            SetMemError(memFullErr);
            return false;
        }
        std::memset(block->bytes.get() + old, 0, size - old);
        heap.liveBytes += size - old;
    } else {
        heap.liveBytes -= old - size;
        if (block->lockCount == 0 && block->capacity - size > kShrinkSlack)
            Reallocate(*block, std::max<std::size_t>(size, 1));  // a failed shrink keeps the larger buffer
    }
    block->size = size;
    SetMemError(noErr);
    return true;
}

std::size_t GetHandleSize(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    const Block* block = heap.blocks.Find(h);
    if (block == nullptr) {
        SetMemError(nilHandleErr);
        return 0;
    }
    SetMemError(noErr);
    return block->size;
}

bool IsValidHandle(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    return heap.blocks.Find(h) != nullptr;
}

void HLock(Handle h) { HLockBlock(h); }

namespace {

// The block behind `h`; nullptr (and MemError nilHandleErr) when it does not
// resolve. The caller holds the heap's mutex.
Block* FindBlock(Heap& heap, Handle h) {
    Block* block = heap.blocks.Find(h);
    if (block == nullptr) SetMemError(nilHandleErr);
    return block;
}

}  // namespace

void HUnlock(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = FindBlock(heap, h);
    if (block == nullptr) return;
    if (block->lockCount > 0) --block->lockCount;
    SetMemError(noErr);
}

bool IsHandleLocked(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    const Block* block = heap.blocks.Find(h);
    return block != nullptr && block->lockCount > 0;
}

std::uint8_t* HandleAddress(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = heap.blocks.Find(h);
    return block == nullptr ? nullptr : block->bytes.get();
}

LockedBlock HLockBlock(Handle h) {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    Block* block = FindBlock(heap, h);
    if (block == nullptr) return {nullptr, 0};
    ++block->lockCount;
    SetMemError(noErr);
    return {block->bytes.get(), block->size};
}

void* NewPtr(std::size_t size) {
    Heap& heap = TheHeap();
    {
        std::lock_guard lock(heap.mutex);
        if (InjectedFailure() || !FitsBudget(heap, size)) {
            SetMemError(memFullErr);
            return nullptr;
        }
    }
    auto* raw = static_cast<std::uint8_t*>(std::calloc(1, kPtrHeader + size));
    if (raw == nullptr) {
        SetMemError(memFullErr);
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof size);
    {
        std::lock_guard lock(heap.mutex);
        heap.liveBytes += size;
    }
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
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    heap.liveBytes -= size;
}

std::int16_t MemError() { return gMemError.load(std::memory_order_relaxed); }

std::int32_t FreeMem() {
    Heap& heap = TheHeap();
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
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    return static_cast<int>(heap.blocks.LiveCount());
}

}  // namespace testing
}  // namespace tb
