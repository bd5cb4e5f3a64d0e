// The client library loader: the five files of string list 13269 loaded in
// order, every name of DbFunctionTable resolved from the first, DB-Library
// initialised once and the plug-in's handlers installed. Command 120.
#pragma once

#include <cstdint>

namespace kivo {

struct PluginContext;
class CommandCall;

// LoadClientLibrary's codes.
inline constexpr std::int32_t kLoadSucceeded = 1;
inline constexpr std::int32_t kLoadNoSybase = -108;     // SYBASE is not set
inline constexpr std::int32_t kLoadFileFailed = -102;   // a library file did not load
inline constexpr std::int32_t kLoadInitFailed = -4;     // dbinit failed

inline constexpr int kLibraryFileCount = 5;
inline constexpr int kLoginTimeoutSeconds = 45;
inline constexpr const char* kSybaseVariable = "SYBASE";

// Loads, resolves and initialises; returns one of the codes above and sets
// PluginState (LibraryLoaded on success, LibraryFailed on every failure).
// Run again while loaded it loads and resolves again without a second dbinit.
std::int32_t LoadClientLibrary(PluginContext& context);

// Frees the loaded files (DB-Library's exit routine is not called).
void UnloadClientLibrary(PluginContext& context);

// Command 120 (SybLoadLibrary): the code of LoadClientLibrary.
void LoadLibraryCommand(CommandCall& call);

}  // namespace kivo
