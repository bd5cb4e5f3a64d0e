// The prompt's loop: read a line, try it as an expression ("return LINE"),
// else as a statement; an incomplete statement asks for more lines.
#include "Prompt.h"

#include <lua.hpp>
#include <readline/history.h>
#include <readline/readline.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>

#include "LuaSupport.h"

namespace kivohost {

namespace {

constexpr const char* kPrompt = "kivo> ";
constexpr const char* kMorePrompt = "   >> ";
constexpr std::string_view kIncompleteMark = "<eof>";  // the end of a message for an unfinished chunk
constexpr int kHistoryLines = 1000;

std::string HistoryFile() {
    if (const char* file = std::getenv("KIVO_HISTORY"); file != nullptr && *file != '\0') return file;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.kivohost_history";
    return {};
}

// One line from the terminal; nothing at the end of input.
std::optional<std::string> ReadLine(const char* prompt) {
    std::unique_ptr<char, decltype(&std::free)> line(readline(prompt), &std::free);
    if (!line) return std::nullopt;
    return std::string(line.get());
}

bool Incomplete(lua_State* L, int status) {
    if (status != LUA_ERRSYNTAX) return false;
    std::size_t length = 0;
    const char* message = lua_tolstring(L, -1, &length);
    const std::string_view text(message, length);
    return text.size() >= kIncompleteMark.size() && text.substr(text.size() - kIncompleteMark.size()) == kIncompleteMark;
}

// Compiles the chunk as "return CHUNK" first (an expression prints its
// values), then as it is; reads more lines while the statement is incomplete.
// Leaves the compiled function on the stack; false at the end of input or on
// a syntax error (printed).
bool LoadChunk(lua_State* L, std::string& chunk) {
    const std::string expression = "return " + chunk;
    if (luaL_loadbuffer(L, expression.data(), expression.size(), "=stdin") == LUA_OK) return true;
    lua_pop(L, 1);
    for (;;) {
        const int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=stdin");
        if (status == LUA_OK) return true;
        if (!Incomplete(L, status)) {
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
            return false;
        }
        lua_pop(L, 1);
        auto more = ReadLine(kMorePrompt);
        if (!more) return false;
        chunk += "\n" + *more;
    }
}

// Prints the values the chunk returned, with the global print.
void PrintResults(lua_State* L, int base) {
    const int count = lua_gettop(L) - base;
    if (count == 0) return;
    lua_getglobal(L, "print");
    lua_insert(L, base + 1);
    std::string error;
    if (!ProtectedCall(L, count, 0, error)) std::fprintf(stderr, "kivohost: %s\n", error.c_str());
}

}  // namespace

void RunPrompt(lua_State* L) {
    const std::string history = HistoryFile();
    using_history();
    stifle_history(kHistoryLines);
    if (!history.empty()) read_history(history.c_str());
    for (;;) {
        auto line = ReadLine(kPrompt);
        if (!line) break;
        if (line->find_first_not_of(" \t") == std::string::npos) continue;
        std::string chunk = *line;
        const int base = lua_gettop(L);
        const bool loaded = LoadChunk(L, chunk);
        add_history(chunk.c_str());
        if (!loaded) continue;
        std::string error;
        if (!ProtectedCall(L, 0, LUA_MULTRET, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "kivohost: %s\n", error.c_str());
            continue;
        }
        PrintResults(L, base);
        lua_settop(L, base);
    }
    std::fputc('\n', stdout);
    if (!history.empty()) write_history(history.c_str());
}

std::optional<std::string> AskSecret(const char* prompt) {
    if (isatty(STDIN_FILENO) == 0) return std::nullopt;
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    std::fputs(prompt, stderr);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string secret;
    std::getline(std::cin, secret);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    return secret;
}

}  // namespace kivohost
