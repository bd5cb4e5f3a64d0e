// A table of values reached through 32-bit identifiers made of a slot index
// and a generation, so that an identifier of a removed value never resolves
// again (until its slot's generation counter wraps). Readers need no lock:
// slots live in chunks that never move once made, and each slot has one
// atomic word with the identifier it answers to, a small count of the
// owner's (a handle's lock count) and a latch bit held while its value is
// read or changed. Adding and removing are for one writer at a time: callers
// hold their own mutex around Add and Remove.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>

namespace tb::detail {

template <typename T>
class SlotTable {
public:
    static constexpr unsigned kIndexBits = 20;
    static constexpr unsigned kGenerationBits = 12;
    static constexpr std::uint32_t kMaxSlots = 1u << kIndexBits;
    static constexpr std::uint32_t kIndexMask = kMaxSlots - 1;
    static constexpr std::uint32_t kMaxGeneration = (1u << kGenerationBits) - 1;
    static constexpr std::uint32_t kMaxCount = 0x7FFFFFFF;
    static_assert(kIndexBits + kGenerationBits == 32);

private:
    // The slot's word: identifier << 32 | count << 1 | latch. The identifier
    // part is 0 while the slot is free; a live identifier is never 0.
    static constexpr std::uint64_t kLatch = 1;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    struct Slot {
        std::atomic<std::uint64_t> word{0};
        T value{};
        std::uint16_t generation = 1;  // never 0, so no identifier is 0
        std::uint32_t nextFree = kNone;
    };

    static constexpr unsigned kChunkBits = 10;
    static constexpr std::uint32_t kChunkSlots = 1u << kChunkBits;
    static constexpr std::uint32_t kChunks = kMaxSlots / kChunkSlots;

public:
    constexpr SlotTable() = default;
    // Chunks stay for the life of the process: a call made while static
    // objects are destroyed still finds its table whole.
    ~SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;

    // Stores `value` and returns its identifier (never 0); 0 when the table
    // is full or memory for a new chunk is short. Writers only.
    std::uint32_t Add(T value) {
        std::uint32_t index;
        if (freeHead_ != kNone) {
            // Oldest freed slot first, so a slot's generation advances as slowly as possible.
            index = freeHead_;
            freeHead_ = SlotAt(index)->nextFree;
            if (freeHead_ == kNone) freeTail_ = kNone;
        } else {
            if (used_ >= kMaxSlots || !HasChunkFor(used_)) return 0;
            index = used_++;
        }
        // A free slot answers to no identifier, so no reader holds or takes its latch.
        Slot& slot = *SlotAt(index);
        slot.value = std::move(value);
        slot.nextFree = kNone;
        const std::uint32_t id = (static_cast<std::uint32_t>(slot.generation) << kIndexBits) | index;
        slot.word.store(std::uint64_t{id} << 32, std::memory_order_release);
        ++live_;
        return id;
    }

    // Calls fn(value, count) with the slot of `id` latched: fn may read and
    // change the value and the count. False (fn not called) for 0, a removed
    // value or a foreign number. Waits while another thread holds the latch.
    template <typename Fn>
    bool With(std::uint32_t id, Fn&& fn) {
        Slot* slot = Find(id);
        if (slot == nullptr) return false;
        std::uint64_t word = slot->word.load(std::memory_order_relaxed);
        if (word >> 32 != id) return false;
        if ((word & kLatch) != 0 || !slot->word.compare_exchange_weak(word, word | kLatch, std::memory_order_acquire,
                                                                      std::memory_order_relaxed)) [[unlikely]] {
            word = Latch(*slot, id);
            if (word == 0) return false;
        }
        const std::uint32_t before = static_cast<std::uint32_t>(word) >> 1;
        std::uint32_t count = before;
        fn(slot->value, count);
        if (count > kMaxCount) count = kMaxCount;
        // The word's count bits hold `before`: adding the change keeps the identifier and clears the latch.
        slot->word.store(word + 2 * (std::uint64_t{count} - before), std::memory_order_release);
        return true;
    }

    // Lowers the count of `id` by one (never below 0) in one exchange of the
    // word, without the latch unless another thread holds it. False when
    // `id` does not resolve.
    bool CountDown(std::uint32_t id) {
        Slot* slot = Find(id);
        if (slot == nullptr) return false;
        std::uint64_t word = slot->word.load(std::memory_order_relaxed);
        for (;;) {
            if (word >> 32 != id) return false;
            if ((word & kLatch) != 0)
                return With(id, [](T&, std::uint32_t& count) { count -= count > 0 ? 1 : 0; });
            if ((word >> 1 & kMaxCount) == 0) return true;
            if (slot->word.compare_exchange_weak(word, word - 2, std::memory_order_release, std::memory_order_relaxed))
                return true;
        }
    }

    // Whether `id` resolves, and its count (0 when it does not).
    bool Resolves(std::uint32_t id, std::uint32_t* count = nullptr) const {
        const Slot* slot = Find(id);
        if (slot == nullptr) return false;
        const std::uint64_t word = slot->word.load(std::memory_order_acquire);
        if (word >> 32 != id) return false;
        if (count != nullptr) *count = static_cast<std::uint32_t>(word) >> 1;
        return true;
    }

    // Removes the value behind `id` and hands it back through `removed`;
    // false when `id` does not resolve. Writers only.
    bool Remove(std::uint32_t id, T* removed = nullptr) {
        Slot* slot = Find(id);
        if (slot == nullptr || Latch(*slot, id) == 0) return false;
        T old = std::move(slot->value);
        slot->value = T{};
        slot->generation = slot->generation == kMaxGeneration ? 1 : static_cast<std::uint16_t>(slot->generation + 1);
        slot->word.store(0, std::memory_order_release);
        const std::uint32_t index = id & kIndexMask;
        if (freeTail_ == kNone) freeHead_ = index;
        else SlotAt(freeTail_)->nextFree = index;
        freeTail_ = index;
        --live_;
        if (removed != nullptr) *removed = std::move(old);
        return true;
    }

    std::size_t LiveCount() const { return live_; }  // writers only

private:
    // Takes the latch of `slot` while it answers to `id`, waiting while
    // another thread holds it; returns the word as it was before (latch
    // clear), 0 when the slot does not answer to `id`. With tries once inline
    // first.
    [[gnu::noinline]] static std::uint64_t Latch(Slot& slot, std::uint32_t id) {
        std::uint64_t word = slot.word.load(std::memory_order_relaxed);
        for (unsigned spins = 0;;) {
            if (word >> 32 != id) return 0;
            if ((word & kLatch) != 0) {
                if (++spins % 64 == 0) std::this_thread::yield();
                word = slot.word.load(std::memory_order_relaxed);
                continue;
            }
            if (slot.word.compare_exchange_weak(word, word | kLatch, std::memory_order_acquire,
                                                std::memory_order_relaxed))
                return word;
        }
    }

    // The slot an identifier names, if its chunk exists (live or not); nullptr for 0.
    Slot* Find(std::uint32_t id) const {
        if (id == 0) return nullptr;
        const std::uint32_t index = id & kIndexMask;
        Slot* chunk = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
        return chunk == nullptr ? nullptr : chunk + (index & (kChunkSlots - 1));
    }

    Slot* SlotAt(std::uint32_t index) const {
        return chunks_[index >> kChunkBits].load(std::memory_order_relaxed) + (index & (kChunkSlots - 1));
    }

    // Makes the chunk for slot `index` when it is the first of its chunk; false when memory is short.
    bool HasChunkFor(std::uint32_t index) {
        std::atomic<Slot*>& chunk = chunks_[index >> kChunkBits];
        if (chunk.load(std::memory_order_relaxed) != nullptr) return true;
        Slot* made = new (std::nothrow) Slot[kChunkSlots];
        if (made == nullptr) return false;
        chunk.store(made, std::memory_order_release);
        return true;
    }

    std::atomic<Slot*> chunks_[kChunks]{};
    std::uint32_t used_ = 0;  // slots handed out at least once
    std::uint32_t freeHead_ = kNone, freeTail_ = kNone;
    std::size_t live_ = 0;
};

}  // namespace tb::detail
