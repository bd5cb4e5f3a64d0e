// Reading a record's signature through its handle without touching a
// released block.
#include "plugin/core/HandleRecords.h"

#include <cstring>

namespace kivo {

std::uint32_t ReadSignature(tb::Handle handle) {
    if (handle == tb::kNullHandle) return 0;
    tb::HandleLock lock(handle);
    if (lock.data() == nullptr || lock.sizeWhenLocked() < sizeof(std::uint32_t)) return 0;
    std::uint32_t signature = 0;
    std::memcpy(&signature, lock.data(), sizeof signature);
    return signature;
}

}  // namespace kivo
