// The host's process services: starting a process that runs a procedure of
// the plug-in, letting other processes run, asking whether the running
// process must stop, and ending it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivo {

struct PluginContext;

using ProcessProcedure = void (*)();

// HostStartProcess: the host runs `procedure` in a new process named `name`
// (cut to 80 characters). Answers the process number, 0 when the host could
// not start it.
std::int32_t HostStartProcess(const PluginContext& context, ProcessProcedure procedure, std::string_view name);
// HostYield: lets the host's other processes run.
void HostYield(const PluginContext& context);
// HostCheckStop: true when the host asks the running process to stop.
bool HostCheckStop(const PluginContext& context);
// HostEndProcess: the last call of a process's procedure.
void HostEndProcess(const PluginContext& context);

}  // namespace kivo
