// The trace's string-list texts, read on first use.
#include "plugin/ui/TraceStrings.h"

#include "toolbox/Resources.h"

namespace kivo {

const std::string& TraceStrings::Get(std::int16_t list, std::int16_t item) {
    const std::uint32_t key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(list)) << 16 |
                              static_cast<std::uint16_t>(item);
    auto it = texts_.find(key);
    if (it == texts_.end()) it = texts_.emplace(key, tb::GetIndString(list, item)).first;
    return it->second;
}

}  // namespace kivo
