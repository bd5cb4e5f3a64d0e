// Host processes: the script's own process and those the plug-in starts.
// Each runs on a thread of its own, but they pass one baton so that only one
// runs at a time; the baton changes hands only inside host services
// (HostYield), when a process ends, and in host.yield.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lua_State;

namespace kivohost {

using ProcessProcedure = void (*)();

class Processes {
public:
    // The calling thread becomes process 1, which holds the baton; `lua` is its Lua state.
    explicit Processes(lua_State* lua);
    ~Processes();
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    // Starts a process that will run `procedure` once it gets the baton.
    // Returns its number, 0 when it cannot be started. Called by the baton holder.
    std::int32_t Start(ProcessProcedure procedure, std::string name);
    // Passes the baton to the next live process and waits to get it back.
    void Yield();
    // The running process has sent HostEndProcess; it ends when its procedure returns.
    void MarkEnding();
    // HostCheckStop: true when the running process has been asked to stop.
    bool StopRequested() const;
    // Asks every other process to stop and yields until they have ended
    // (at most `rounds` times). False when some are still alive.
    bool StopAll(int rounds);

    std::int32_t CurrentNumber() const;
    // The Lua state of the running process (a Lua thread of the script's state for started ones).
    lua_State* CurrentLua() const;

    struct Info {
        std::int32_t number;
        std::string name;
        bool ending;
    };
    std::vector<Info> Live() const;

private:
    struct Process {
        std::int32_t number = 0;
        std::string name;
        ProcessProcedure procedure = nullptr;
        lua_State* lua = nullptr;
        int luaRef = 0;  // keeps the Lua thread alive
        bool ending = false, finished = false, stopRequested = false;
        std::thread thread;
    };
    void Run(Process* process);
    Process* NextAfter(const Process* process) const;  // caller holds mutex_
    void HandOver(std::unique_lock<std::mutex>& lock, Process* from, bool wait);

    mutable std::mutex mutex_;
    std::condition_variable baton_;
    std::int32_t holder_ = 1;
    std::int32_t nextNumber_ = 2;
    std::vector<std::unique_ptr<Process>> processes_;  // in start order; process 1 first
    lua_State* mainLua_;
};

}  // namespace kivohost
