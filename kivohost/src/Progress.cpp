// The progress line is redrawn in place (carriage return) a few times a
// second and erased when the command ends; rows before the first second
// draw nothing, so short commands leave the terminal as it was.
#include "Progress.h"

#include <lua.hpp>

#include <cstdio>

#include "Host.h"
#include "LuaSupport.h"
#include "RunningCommand.h"

namespace kivohost {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr const char* kEraseLine = "\r\033[K";

bool gShowLine = false;

void DrawLine(RunningCommand& command, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - command.started).count();
    std::fprintf(stderr, "%s%s", kEraseLine, ProgressText(command, seconds).c_str());
    std::fflush(stderr);
    command.progressShown = true;
    command.lastShown = now;
}

// host.on_progress(rows, command), when the script set one.
void CallScript(Host& host, const RunningCommand& command) {
    lua_State* L = host.processes->CurrentLua();
    const int top = lua_gettop(L);
    if (lua_getglobal(L, "host") != LUA_TTABLE || lua_getfield(L, -1, "on_progress") != LUA_TFUNCTION) {
        lua_settop(L, top);
        return;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(command.rows));
    lua_pushlstring(L, command.name.data(), command.name.size());
    std::string error;
    if (!ProtectedCall(L, 2, 0, error)) std::fprintf(stderr, "kivohost: host.on_progress: %s\n", error.c_str());
    lua_settop(L, top);
}

}  // namespace

void ShowProgressLine(bool on) { gShowLine = on; }

std::string ProgressText(const RunningCommand& command, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(command.rows) / seconds : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%.*s: %llu rows, %.0f rows/s", static_cast<int>(command.name.size()),
                  command.name.data(), static_cast<unsigned long long>(command.rows), rate);
    return text;
}

void CountRow(Host& host) {
    RunningCommand* command = RunningCommand::Current();
    if (command == nullptr) return;
    // The plug-in ticks before (or after) each read of a row, and once more for
    // the read that finds the end: the first tick of a command counts no row.
    if (++command->ticks == 1) return;
    command->rows = command->ticks - 1;
    if (host.lua != nullptr) CallScript(host, *command);
    if (!gShowLine) return;
    const Clock::time_point now = Clock::now();
    if (now - command->started < kQuietStart || now - command->lastShown < kRedrawEvery) return;
    DrawLine(*command, now);
}

void EndProgressLine(RunningCommand& command) {
    std::fputs(kEraseLine, stderr);
    std::fflush(stderr);
    command.progressShown = false;
}

}  // namespace kivohost
