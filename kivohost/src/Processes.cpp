// The baton between host processes: a mutex, a condition variable and the
// number of the process allowed to run. A process waits for its number,
// runs, and hands the baton to the next live process in start order.
#include "Processes.h"

#include <lua.hpp>

#include <cstdio>

namespace kivohost {
namespace {
thread_local void* tCurrentProcess = nullptr;
}

Processes::Processes(lua_State* lua) : mainLua_(lua) {
    auto main = std::make_unique<Process>();
    main->number = 1;
    main->name = "main";
    main->lua = lua;
    tCurrentProcess = main.get();
    processes_.push_back(std::move(main));
}

Processes::~Processes() {
    for (auto& p : processes_) {
        if (!p->thread.joinable()) continue;
        if (p->finished)
            p->thread.join();
        else
            p->thread.detach();  // parked waiting for the baton; the program is ending
    }
}

std::int32_t Processes::CurrentNumber() const {
    auto* p = static_cast<const Process*>(tCurrentProcess);
    return p ? p->number : 0;
}

lua_State* Processes::CurrentLua() const {
    auto* p = static_cast<const Process*>(tCurrentProcess);
    return p ? p->lua : mainLua_;
}

Processes::Process* Processes::NextAfter(const Process* process) const {
    std::size_t index = 0;
    while (index < processes_.size() && processes_[index].get() != process) ++index;
    for (std::size_t step = 1; step <= processes_.size(); ++step) {
        Process* candidate = processes_[(index + step) % processes_.size()].get();
        if (candidate != process && !candidate->finished) return candidate;
    }
    return nullptr;
}

void Processes::HandOver(std::unique_lock<std::mutex>& lock, Process* from, bool wait) {
    Process* next = NextAfter(from);
    if (next == nullptr) return;  // nobody else to run
    holder_ = next->number;
    baton_.notify_all();
    if (wait) baton_.wait(lock, [&] { return holder_ == from->number; });
}

std::int32_t Processes::Start(ProcessProcedure procedure, std::string name) {
    if (procedure == nullptr) return 0;
    auto process = std::make_unique<Process>();
    process->procedure = procedure;
    process->name = std::move(name);
    // A Lua thread of the script's state for the methods this process calls.
    lua_State* caller = CurrentLua();
    process->lua = lua_newthread(caller);
    process->luaRef = luaL_ref(caller, LUA_REGISTRYINDEX);
    Process* raw = process.get();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        raw->number = nextNumber_++;
        processes_.push_back(std::move(process));
    }
    try {
        raw->thread = std::thread([this, raw] { Run(raw); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(mutex_);
        raw->finished = true;
        return 0;
    }
    return raw->number;
}

void Processes::Run(Process* process) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        baton_.wait(lock, [&] { return holder_ == process->number; });
    }
    tCurrentProcess = process;
    process->procedure();
    std::unique_lock<std::mutex> lock(mutex_);
    process->finished = true;
    HandOver(lock, process, false);
}

void Processes::Yield() {
    auto* self = static_cast<Process*>(tCurrentProcess);
    if (self == nullptr) return;
    std::unique_lock<std::mutex> lock(mutex_);
    HandOver(lock, self, true);
}

void Processes::MarkEnding() {
    auto* self = static_cast<Process*>(tCurrentProcess);
    std::lock_guard<std::mutex> lock(mutex_);
    if (self != nullptr && self->number != 1) self->ending = true;
}

bool Processes::StopRequested() const {
    auto* self = static_cast<const Process*>(tCurrentProcess);
    std::lock_guard<std::mutex> lock(mutex_);
    return self != nullptr && self->stopRequested;
}

bool Processes::StopAll(int rounds) {
    auto alive = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& p : processes_)
            if (p->number != CurrentNumber() && !p->finished) return true;
        return false;
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& p : processes_)
            if (p->number != CurrentNumber()) p->stopRequested = true;
    }
    for (int i = 0; i < rounds && alive(); ++i) Yield();
    std::lock_guard<std::mutex> lock(mutex_);
    bool allEnded = true;
    for (auto& p : processes_) {
        if (p->number == CurrentNumber()) continue;
        if (p->finished) {
            if (p->thread.joinable()) p->thread.join();
            if (p->luaRef) { luaL_unref(mainLua_, LUA_REGISTRYINDEX, p->luaRef); p->luaRef = 0; }
        } else {
            allEnded = false;
        }
    }
    return allEnded;
}

std::vector<Processes::Info> Processes::Live() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Info> live;
    for (const auto& p : processes_)
        if (!p->finished) live.push_back(Info{p->number, p->name, p->ending});
    return live;
}

}  // namespace kivohost
