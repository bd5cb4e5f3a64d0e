// 32-bit references standing for native addresses in 4-byte host-shared
// slots. Like handles they carry a generation, so a released reference never
// resolves to a later address. Resolving a reference takes only its slot's
// latch; making and releasing references take the table's mutex as well.
#include <mutex>

#include "SlotTable.h"
#include "toolbox/Memory.h"

namespace tb {
namespace {

struct RefTable {
    std::mutex mutex;                // adding and removing
    detail::SlotTable<void*> refs;   // read without the mutex
};

// Made before any code runs and never destroyed, so every call finds it.
constinit RefTable gRefs;

}  // namespace

AddressRef RefFromAddress(void* address) {
    if (address == nullptr) return 0;
    RefTable& table = gRefs;
    std::lock_guard lock(table.mutex);
    return table.refs.Add(address);
}

void* AddressFromRef(AddressRef ref) {
    if (ref == 0) return nullptr;
    void* address = nullptr;
    gRefs.refs.With(ref, [&](void* value, std::uint32_t) { address = value; });
    return address;
}

void ReleaseRef(AddressRef ref) {
    if (ref == 0) return;
    RefTable& table = gRefs;
    std::lock_guard lock(table.mutex);
    table.refs.Remove(ref);
}

}  // namespace tb
