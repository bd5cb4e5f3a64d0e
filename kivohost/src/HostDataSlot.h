// HostDataSlot: where the host reaches its database. A database file is
// opened at start (so a bad path is reported at once); the in-memory one is
// opened at the first use, so a script that never touches host data does
// not pay for SQLite.
#pragma once

#include <memory>
#include <string>

#include "HostData.h"

namespace kivohost {

class HostDataSlot {
public:
    // Takes the database path (empty: in memory); opens a file at once.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return data_ != nullptr; }
    HostData* operator->() { return data_ ? data_.get() : OpenNow(); }

private:
    HostData* OpenNow();

    std::string path_;
    std::unique_ptr<HostData> data_;
};

}  // namespace kivohost
