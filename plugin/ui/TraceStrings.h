// The texts the trace writes from the resource file's string lists (labels
// and command names), read once per opening of the debug window and kept
// until it closes, so a trace line does not search the resources again.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kivo {

class TraceStrings {
public:
    // Item `item` of string list `list` (empty when there is none).
    const std::string& Get(std::int16_t list, std::int16_t item);
    void Clear() { texts_.clear(); }

private:
    std::unordered_map<std::uint32_t, std::string> texts_;
};

}  // namespace kivo
