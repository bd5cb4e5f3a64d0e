// The plug-in's process-wide state: one object, owned by the entry point and
// passed down to every routine that needs it. DB-Library's callbacks, which
// receive no argument of ours, reach it through CurrentContext().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kivo/HostAbi.h"
#include "plugin/link/MessageWindow.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace kivo {

enum class PluginState : std::int32_t {
    Uninitialised = 0,
    LibraryFailed = 1,
    Initialised = 2,
    LibraryLoaded = 3,
};

// A host method named by command 1 or 2.
struct HandlerMethod {
    std::string name;            // host characters, at most 255; empty = none
    std::int16_t number = 0;     // HostVersion 0x0500 and above
    bool isSet() const { return !name.empty(); }
};

// Values of commands 12 and 43.
struct PluginOptions {
    std::string openBatch;   // run on every connection right after it opens
    std::string closeBatch;  // run on a connection just before dbclose
    std::int32_t rowLimit = 0;
    std::int16_t dateTextStyle = 0;
    std::string dateOrder = "MDY";
    std::int16_t localeCharsetMode = 0;
};

struct DbFunctionTable;  // plugin/dblib/DbFunctionTable.h

struct PluginContext {
    PluginState state = PluginState::Uninitialised;
    abi::HostEntry hostEntry = nullptr;
    std::int16_t hostVersion = 0;
    std::int16_t platformCode = 0;
    bool realIs10Bytes = true;
    bool twoByteScript = false;
    std::string variablePrefix1;  // item 1 of string list 13268
    std::string variablePrefix2;  // item 39 of the host's string list 104
    tb::RefNum pluginResFile = tb::kNoResFile;  // current at initialisation
    HandlerMethod errorHandlerMethod;
    HandlerMethod messageHandlerMethod;
    bool cancelOnFlush = true;
    PluginOptions options;  // options.dateOrder is the DateOrder global
    tb::Handle connectionRegistry = tb::kNullHandle;
    tb::Handle methodCallBlock = tb::kNullHandle;  // 1820 bytes, HostVersion >= 0x0500
    TraceState trace;  // the trace and the debug window's text
    MessageWindowState messageWindow;  // the "Msgs DBLib" window
    bool passwordNotRememberedSaid = false;  // the login dialog told the user once
    DbFunctionTable* db = nullptr;  // valid while state == LibraryLoaded
    std::shared_ptr<DbFunctionTable> dbStorage;  // owns *db once a load has resolved names
    std::array<void*, 5> libraryFiles{};  // the client library's files, items 1..5 of list 13269
};

// The context of the running plug-in (set by the entry point at initialisation).
PluginContext& CurrentContext();

}  // namespace kivo
