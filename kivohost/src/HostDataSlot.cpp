// HostDataSlot: the host database, opened at start or at its first use.
#include "HostDataSlot.h"

#include <cstdio>
#include <cstdlib>

namespace kivohost {

bool HostDataSlot::Open(const std::string& path, std::string& error) {
    path_ = path;
    if (path_.empty()) return true;
    data_ = HostData::Open(path_, error);
    return data_ != nullptr;
}

// An in-memory database fails to open only when memory is out; the host
// cannot go on without its data then.
HostData* HostDataSlot::OpenNow() {
    std::string error;
    data_ = HostData::Open(path_, error);
    if (!data_) {
        std::fprintf(stderr, "kivohost: cannot open the host database: %s\n", error.c_str());
        std::exit(1);
    }
    return data_.get();
}

}  // namespace kivohost
