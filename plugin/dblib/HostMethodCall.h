// Running the host method named by command 1 or 2 with the parameters of an
// error or a message: by method number through the method-call block for
// hosts from 0x0500 on, by evaluating a call expression for older hosts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace kivo {

struct PluginContext;
struct HandlerMethod;

// A method parameter: a long integer or a string (at most 255 characters).
using MethodArgument = std::variant<std::int32_t, std::string>;

// Calls `method` and returns its result as an integer (ValueAsInteger of the
// result record, or the evaluated real truncated); 0 when the call fails.
std::int32_t CallHandlerMethod(PluginContext& context, const HandlerMethod& method,
                               std::span<const MethodArgument> arguments);

// The expression an older host evaluates: name(1;2;"text").
std::string MethodCallExpression(const std::string& name, std::span<const MethodArgument> arguments);

}  // namespace kivo
