// Loading and unloading the client library's files.
#include "plugin/dblib/ClientLibrary.h"

#include <memory>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/DbHandlers.h"
#include "toolbox/Platform.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr std::int16_t kFirstKnownPlatform = 3;
constexpr std::int16_t kLastKnownPlatform = 5;

bool KnownPlatform(const PluginContext& context) {
    return context.platformCode >= kFirstKnownPlatform && context.platformCode <= kLastKnownPlatform;
}

std::int32_t Failed(PluginContext& context, std::int32_t code) {
    context.state = PluginState::LibraryFailed;
    return code;
}

// Step 3: items 1..5 of list 13269 into the file slots, stopping at the first
// that fails (an empty or missing item fails). False when one failed.
bool LoadLibraryFiles(PluginContext& context) {
    for (int item = 1; item <= kLibraryFileCount; ++item) {
        const std::string fileName = tb::GetIndString(kStrLibraryFiles, static_cast<std::int16_t>(item));
        void* library = fileName.empty() ? nullptr : tb::LoadLibraryA(fileName.c_str());
        if (library == nullptr) return false;
        context.libraryFiles[static_cast<std::size_t>(item - 1)] = library;
    }
    return true;
}

// Step 5: every name from the library of item 1.
void ResolveFunctionTable(PluginContext& context) {
    if (!context.dbStorage) context.dbStorage = std::make_shared<DbFunctionTable>();
    ResolveDbFunctions(*context.dbStorage, context.libraryFiles[0], &tb::GetProcAddress);
    context.db = context.dbStorage.get();
}

}  // namespace

std::int32_t LoadClientLibrary(PluginContext& context) {
    if (tb::GetEnvironment(kSybaseVariable) == nullptr) return Failed(context, kLoadNoSybase);  // 1
    if (!KnownPlatform(context)) return kLoadSucceeded;                                        // 2
    if (!LoadLibraryFiles(context)) return Failed(context, kLoadFileFailed);                   // 3, 4
    ResolveFunctionTable(context);                                                             // 5
    if (context.state == PluginState::LibraryLoaded) return kLoadSucceeded;                    // 6
    DbFunctionTable& db = *context.db;
    const RETCODE initialised = db.dbinit ? db.dbinit() : FAIL;                                // 7
    if (initialised == FAIL) return Failed(context, kLoadInitFailed);
    if (db.dbsetlogintime) db.dbsetlogintime(kLoginTimeoutSeconds);                            // 8
    if (db.dberrhandle) db.dberrhandle(ErrorHandler);                                          // 9
    if (db.dbmsghandle) db.dbmsghandle(MessageHandler);
    context.state = PluginState::LibraryLoaded;                                                // 10
    return initialised;
}

void UnloadClientLibrary(PluginContext& context) {
    context.db = nullptr;
    if (!KnownPlatform(context)) return;
    // Each slot is emptied as its file is freed, so a later shutdown never
    // frees a file twice.
    for (void*& library : context.libraryFiles) {
        if (library != nullptr) tb::FreeLibrary(library);
        library = nullptr;
    }
}

void LoadLibraryCommand(CommandCall& call) { call.setNumber(LoadClientLibrary(call.context())); }

}  // namespace kivo
