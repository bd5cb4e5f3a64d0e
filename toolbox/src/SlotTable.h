// A table of values reached through 32-bit identifiers made of a slot index
// and a generation, so that an identifier of a removed value never resolves
// again (until its slot's generation counter wraps). Not locked: callers hold
// their own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace tb::detail {

template <typename T>
class SlotTable {
public:
    static constexpr unsigned kIndexBits = 20;
    static constexpr unsigned kGenerationBits = 12;
    static constexpr std::uint32_t kMaxSlots = 1u << kIndexBits;
    static constexpr std::uint32_t kIndexMask = kMaxSlots - 1;
    static constexpr std::uint32_t kMaxGeneration = (1u << kGenerationBits) - 1;
    static_assert(kIndexBits + kGenerationBits == 32);

    // Stores `value` and returns its identifier (never 0); 0 when the table is full.
    std::uint32_t Add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            // Oldest freed slot first, so a slot's generation advances as slowly as possible.
            index = free_.front();
            free_.pop_front();
        } else {
            if (slots_.size() >= kMaxSlots) return 0;
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.live = true;
        ++live_;
        return (static_cast<std::uint32_t>(slot.generation) << kIndexBits) | index;
    }

    // The value behind `id`; nullptr for 0, a removed value or a foreign number.
    T* Find(std::uint32_t id) {
        const std::uint32_t index = id & kIndexMask;
        const std::uint32_t generation = id >> kIndexBits;
        if (index >= slots_.size()) return nullptr;
        Slot& slot = slots_[index];
        if (!slot.live || slot.generation != generation) return nullptr;
        return &slot.value;
    }

    // Removes the value behind `id`; false when it does not resolve.
    bool Remove(std::uint32_t id) {
        if (Find(id) == nullptr) return false;
        const std::uint32_t index = id & kIndexMask;
        Slot& slot = slots_[index];
        slot.value = T{};
        slot.live = false;
        slot.generation = slot.generation == kMaxGeneration ? 1 : static_cast<std::uint16_t>(slot.generation + 1);
        free_.push_back(index);
        --live_;
        return true;
    }

    std::size_t LiveCount() const { return live_; }

private:
    struct Slot {
        T value{};
        std::uint16_t generation = 1;  // never 0, so no identifier is 0
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::deque<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace tb::detail
