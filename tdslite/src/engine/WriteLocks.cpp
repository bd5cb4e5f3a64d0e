// The writers' locks (see WriteLocks.h).
#include "engine/WriteLocks.h"

#include <algorithm>

namespace tdslite::engine {
namespace {

// How often a waiting writer looks at its client.
constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

bool WriteLocks::closesCycle(const std::string& database, std::int32_t spid) const
{
    // Follow owner -> the lock it waits for -> its owner ... back to spid?
    std::string lock = database;
    for (std::size_t steps = 0; steps <= owners_.size(); ++steps) {
        const auto owner = owners_.find(lock);
        if (owner == owners_.end()) return false;
        if (owner->second == spid) return true;
        const auto next = waiting_.find(owner->second);
        if (next == waiting_.end()) return false;
        lock = next->second;
    }
    return false;
}

WriteLocks::Result WriteLocks::acquire(const std::string& database, std::int32_t spid,
                                       std::chrono::milliseconds wait, const std::function<bool()>& cancelled)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto owner = owners_.find(database);
        if (owner == owners_.end() || owner->second == spid) {
            owners_[database] = spid;
            waiting_.erase(spid);
            return Result::Granted;
        }
        if (closesCycle(database, spid)) {
            waiting_.erase(spid);
            return Result::Deadlock;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            waiting_.erase(spid);
            return Result::Timeout;
        }
        waiting_[spid] = database;
        freed_.wait_until(lock, std::min(now + kPoll, deadline));
        lock.unlock();
        const bool gaveUp = cancelled && cancelled();
        lock.lock();
        if (gaveUp) {
            waiting_.erase(spid);
            return Result::Cancelled;
        }
    }
}

void WriteLocks::release(const std::string& database, std::int32_t spid)
{
    {
        std::lock_guard lock(mutex_);
        const auto owner = owners_.find(database);
        if (owner == owners_.end() || owner->second != spid) return;
        owners_.erase(owner);
    }
    freed_.notify_all();
}

}  // namespace tdslite::engine
