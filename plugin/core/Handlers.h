// The handlers of the commands, by selector. Every handler has the same
// signature; dispatch has already traced the arguments, cleared string and
// text results and validated the handles when a handler runs.
#pragma once

namespace kivo {

class CommandCall;

using CommandHandler = void (*)(CommandCall& call);

// The handler of `selector`, or nullptr for the two empty selectors and for
// commands whose handler is not built yet (see Handlers.cpp).
CommandHandler FindHandler(int selector);

// Whether `selector` names a command whose handler is not built yet.
bool IsUnbuiltCommand(int selector);

}  // namespace kivo
