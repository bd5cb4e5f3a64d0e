// The writers' locks: one per database, held by the session that writes it
// until its transaction ends (or its statement, outside a transaction). A
// writer waits for the lock as long as the lock wait allows; a wait that
// would close a cycle of sessions waiting on each other is a deadlock, and
// the session that would close it is the victim.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace tdslite::engine {

class WriteLocks {
public:
    enum class Result { Granted, Timeout, Deadlock, Cancelled };

    // Takes database's lock for spid (at once when spid holds it already).
    // Waits at most `wait`; `cancelled` (when set) is asked now and then
    // whether the client gave up.
    Result acquire(const std::string& database, std::int32_t spid, std::chrono::milliseconds wait,
                   const std::function<bool()>& cancelled);
    // Gives up spid's lock on database, when it holds it.
    void release(const std::string& database, std::int32_t spid);

private:
    bool closesCycle(const std::string& database, std::int32_t spid) const;

    std::mutex mutex_;
    std::condition_variable freed_;
    std::map<std::string, std::int32_t> owners_;    // database -> session holding its lock
    std::map<std::int32_t, std::string> waiting_;   // session -> database whose lock it waits for
};

}  // namespace tdslite::engine
