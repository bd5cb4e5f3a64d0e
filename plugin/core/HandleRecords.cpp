// Reading a record's signature through its handle without touching a
// released block.
#include "plugin/core/HandleRecords.h"

#include <cstring>

namespace kivo {

std::uint32_t ReadSignature(tb::Handle handle) {
    if (handle == tb::kNullHandle || !tb::IsValidHandle(handle)) return 0;
    if (tb::GetHandleSize(handle) < sizeof(std::uint32_t)) return 0;
    tb::HandleLock lock(handle);
    std::uint32_t signature = 0;
    std::memcpy(&signature, lock.data(), sizeof signature);
    return signature;
}

}  // namespace kivo
