// 32-bit references standing for native addresses in 4-byte host-shared
// slots. Like handles they carry a generation, so a released reference never
// resolves to a later address.
#include <mutex>

#include "SlotTable.h"
#include "toolbox/Memory.h"

namespace tb {
namespace {

struct RefTable {
    std::mutex mutex;
    detail::SlotTable<void*> refs;
};

RefTable& TheRefs() {
    static RefTable table;
    return table;
}

}  // namespace

AddressRef RefFromAddress(void* address) {
    if (address == nullptr) return 0;
    RefTable& table = TheRefs();
    std::lock_guard lock(table.mutex);
    return table.refs.Add(address);
}

void* AddressFromRef(AddressRef ref) {
    if (ref == 0) return nullptr;
    RefTable& table = TheRefs();
    std::lock_guard lock(table.mutex);
    void** slot = table.refs.Find(ref);
    return slot == nullptr ? nullptr : *slot;
}

void ReleaseRef(AddressRef ref) {
    if (ref == 0) return;
    RefTable& table = TheRefs();
    std::lock_guard lock(table.mutex);
    table.refs.Remove(ref);
}

}  // namespace tb
