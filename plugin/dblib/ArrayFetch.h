// Result sets into host arrays: FetchIntoArrays pours a result set's columns
// into named array variables (one element per row, compute rows folded in),
// stopping after RowLimit steps so a later call can continue (paging).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/dblib/DbTypes.h"
#include "plugin/host/HostValue.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

inline constexpr std::size_t kMaxArrayTargetName = 63;

// One destination array: the variable as read, its name, and the new data
// being filled (locked between growths, so the row loop writes through a
// cached address).
struct ArrayTarget {
    HostValue value;
    std::string name;              // at most 63 characters
    tb::Handle data = tb::kNullHandle;
    std::int32_t bytesUsed = 0;
    std::int16_t elementSize = 0;
    std::int16_t hostType = 0;     // the conversion target of the array's kind
    bool hostReals = false;        // 8-byte host reals: each double goes through the host
    std::uint8_t* address = nullptr;  // of the locked new data
    std::size_t capacity = 0;         // bytes of the new data
};
using ArrayTargetList = std::vector<ArrayTarget>;

// Targets named by `names` in order, up to the first empty name and at most
// `maxTargets` of them; names are cut to 63 characters.
ArrayTargetList BuildArrayTargetList(const std::vector<std::string_view>& names, std::size_t maxTargets);

// Sends `query` (when not empty) or continues the pending result, then fills
// min(dbnumcols, targets) arrays. Returns that number, 0 for a result without
// columns, -1 on failure (alerts 1010, 1011, 1012, 1055 as they apply).
std::int16_t FetchIntoArrays(PluginContext& context, DBPROCESS* dbproc, std::string_view query,
                             ArrayTargetList& targets);

// Packs r + 1 bytes (element 0..r, one byte each) into bits, least
// significant first, and shrinks the data to the packed bytes plus one.
void PackBooleanArray(tb::Handle data, std::int32_t elements);

}  // namespace kivo
