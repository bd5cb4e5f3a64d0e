// ConnectionRegistry: the process-wide counted list of open connections. It
// validates connection handles, maps a DBPROCESS back to its ProcRecord and
// remembers the login record each connection was opened with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// RegistryEntry: login handle, connection handle, enabled byte, reserved byte.
inline constexpr std::size_t kRegistryEntrySize = 10;
inline constexpr std::size_t kEntryLogin = 0;
inline constexpr std::size_t kEntryConnection = 4;
inline constexpr std::size_t kEntryEnabled = 8;
inline constexpr std::size_t kEntryReserved = 9;

// ConnectionStatus answers.
inline constexpr std::int16_t kConnectionUnknown = -1;
inline constexpr std::int16_t kConnectionAvailable = 0;
inline constexpr std::int16_t kConnectionBusy = 1;

// An empty registry (null when memory is short).
tb::Handle NewConnectionRegistry();

// Appends {login, connection, 1, 0} and empties the connection's LastCommand.
// False (nothing registered) when the registry cannot grow.
bool RegisterConnection(PluginContext& context, tb::Handle connection, tb::Handle login);

// Removes the connection's entry; nothing happens when it has none.
void UnregisterConnection(PluginContext& context, tb::Handle connection);

// The entry's enabled byte; false without an entry.
bool IsRegisteredConnection(const PluginContext& context, tb::Handle connection);

// -1 without an entry; 1 when the entry is disabled or DB-Library reports the
// connection busy; 0 when it is available.
std::int16_t ConnectionStatus(const PluginContext& context, tb::Handle connection);

// The first registered connection whose record holds `dbproc`; null when none.
tb::Handle FindConnectionByDbproc(const PluginContext& context, DBPROCESS* dbproc);

// The login of the connection found by FindConnectionByDbproc (null when none).
tb::Handle LoginForDbproc(const PluginContext& context, DBPROCESS* dbproc);

// Sets the entry's enabled byte to 1; nothing happens when it has none.
void EnableConnection(PluginContext& context, tb::Handle connection);

// Number of entries (for the trace and tests).
int RegisteredConnectionCount(const PluginContext& context);

}  // namespace kivo
