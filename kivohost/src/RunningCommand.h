// The plug-in command a host process is running: its name for the alerts it
// raises and the rows it has transferred so far, for the progress line.
// Nested calls (a project method calling a command) keep their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace kivohost {

class RunningCommand {
public:
    explicit RunningCommand(std::string_view name);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // The innermost command of the calling process; nullptr between commands.
    static RunningCommand* Current();

    std::string_view name;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::uint64_t ticks = 0;                              // the plug-in's row ticks so far
    std::uint64_t rows = 0;                               // rows transferred so far
    std::chrono::steady_clock::time_point lastShown{};    // when the progress line was last drawn
    bool progressShown = false;                           // a progress line is on the terminal

private:
    RunningCommand* previous_;
};

}  // namespace kivohost
