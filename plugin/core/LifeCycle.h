// The plug-in's life cycle: the initialisation and shutdown sequences and
// the automatic load of the client library before a command.
#pragma once

#include <cstdint>

#include "kivo/HostAbi.h"

namespace kivo {

struct PluginContext;

// Selector -1: keeps the host entry, stores 1 through `data`, prepares the
// globals and an empty registry, asks the host its version and real size,
// and enters Initialised. The client library is not loaded.
void InitialisePlugin(PluginContext& context, abi::HostEntry hostEntry, std::int32_t* data);

// Selector -2: disposes of the registry (open connections are abandoned),
// closes the windows, frees the client library's files, enters Uninitialised.
void ShutdownPlugin(PluginContext& context);

// Loads the client library; on any code but 1 enters LibraryFailed and
// reports message 1001.
void EnsureClientLibrary(PluginContext& context);

}  // namespace kivo
