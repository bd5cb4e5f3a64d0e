// The argument lines of a command, written from its command-table row, its
// row of the argument-line table and the arguments the host passed.
#pragma once

namespace kivo {

class CommandCall;
struct TraceState;

// Before the command's work: its argument lines, when the window exists and
// their switch is on (TraceArguments; TraceResults for command 60).
void TraceCommandArguments(const CommandCall& call, TraceState& trace);

// After the command's work: the argument lines of the commands that show
// what the command wrote into its arguments (command 114).
void TraceArgumentsAfterCall(const CommandCall& call, TraceState& trace);

}  // namespace kivo
