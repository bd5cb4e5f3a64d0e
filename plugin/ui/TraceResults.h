// The result line of a command: label 15, then the value in the form of the
// command's result kind (number, flag word, return-code word, string, text)
// or the special words of commands 84 and 91.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

class CommandCall;
struct TraceState;
class TraceWriter;

// DB-Library's return-code words ("SUCCEED (1)" ...); empty for any other value.
std::string ReturnCodeWord(std::int32_t code);

// After the command's work: the argument lines written after the call
// (command 114), then the result line when the window exists and
// TraceResults is on.
void TraceCommandResult(const CommandCall& call, TraceState& trace);

}  // namespace kivo
