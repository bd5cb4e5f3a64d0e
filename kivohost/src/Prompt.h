// The interactive prompt: Lua lines read from the terminal with line editing
// and history (GNU Readline), run as the stand-alone interpreter runs them.
#pragma once

#include <optional>
#include <string>

struct lua_State;

namespace kivohost {

// Reads and runs lines until end of input (Ctrl-D) or os.exit. An expression
// prints its values; a statement left open continues on the next line. The
// history is kept in $KIVO_HISTORY, else ~/.kivohost_history.
void RunPrompt(lua_State* L);

// Asks for a secret on the terminal without echoing it; nothing when standard
// input is no terminal.
std::optional<std::string> AskSecret(const char* prompt);

}  // namespace kivohost
