// Initialisation and shutdown, step by step in the documented order.
#include "plugin/core/LifeCycle.h"

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/HostQueries.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/ClientLibrary.h"
#include "plugin/dblib/LoginRecord.h"
#include "plugin/ui/TraceFile.h"
#include "plugin/ui/WindowHooks.h"
#include "toolbox/Platform.h"
#include "toolbox/Resources.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

constexpr tb::ResType kPluginResourceType = tb::FourCC("SQL ");
constexpr std::int16_t kPluginSettingsId = 13256;
constexpr std::size_t kMethodCallBlockSize = 7 * abi::kHostValueSize;  // 1820 bytes
static_assert(kMethodCallBlockSize == 1820);

constexpr std::int16_t kPlatformWin32s = 3;
constexpr std::int16_t kPlatformNT = 4;
constexpr std::int16_t kPlatformOther = 5;

// Step 2: the first byte of the plug-in's own 'SQL ' 13256, when present.
void ReadCancelOnFlush(PluginContext& context) {
    const tb::Handle resource = tb::GetResource(kPluginResourceType, kPluginSettingsId);
    if (resource == tb::kNullHandle || tb::GetHandleSize(resource) < 1) return;
    tb::HandleLock lock(resource);
    context.cancelOnFlush = lock.data()[0] != 0;
}

// Step 4: 3 on Win32s, 4 on Windows NT, 5 on any other platform.
std::int16_t ComputePlatformCode() {
    tb::OsVersionInfo info{};
    tb::GetVersionExA(&info);
    if (info.platformId == tb::VER_PLATFORM_WIN32s) return kPlatformWin32s;
    if (info.platformId == tb::VER_PLATFORM_WIN32_NT) return kPlatformNT;
    return kPlatformOther;
}

void DisposeOwned(tb::Handle& handle) {
    tb::DisposeHandle(handle);
    handle = tb::kNullHandle;
}

}  // namespace

void InitialisePlugin(PluginContext& context, abi::HostEntry hostEntry, std::int32_t* data) {
    context.hostEntry = hostEntry;                                                    // 1
    if (data != nullptr) *data = 1;
    ReadCancelOnFlush(context);                                                       // 2
    context.variablePrefix2 = tb::GetIndString(kStrHostLabels, kItemVariablePrefix2);  // 3
    context.variablePrefix1 = tb::GetIndString(kStrVariablePrefix, kItemVariablePrefix1);
    context.platformCode = ComputePlatformCode();                                     // 4
    context.hostVersion = HostGetVersion(context);                                    // 5
    context.pluginResFile = tb::CurResFile();                                         // 6
    context.trace.windowRequested = false;
    context.options.dateOrder = "MDY";                                                // 7
    context.options.localeCharsetMode = {};
    context.errorHandlerMethod = {};                                                  // 8
    context.messageHandlerMethod = {};
    ResetMessageWindow(context);                                                      // 9
    DisposeOwned(context.connectionRegistry);                                         // 10
    context.connectionRegistry = NewConnectionRegistry();
    context.twoByteScript = tb::SystemScriptIsTwoByte();                              // 11
    context.options.openBatch = {};                                                   // 12
    context.options.closeBatch = {};
    context.options.rowLimit = {};
    context.options.dateTextStyle = {};
    DisposeOwned(context.methodCallBlock);
    if (context.hostVersion >= abi::kHostVersionMethodNumbers)
        context.methodCallBlock = tb::NewHandle(kMethodCallBlockSize);
    InstallWindowCallbacks(context);                                                  // 13
    context.realIs10Bytes = HostRealIs10Bytes(context);                               // 14
    context.state = PluginState::Initialised;                                         // 15
    StartTraceFile(context.trace);  // KIVO_TRACE: the trace without the window
}

void ShutdownPlugin(PluginContext& context) {
    DisposeOwned(context.connectionRegistry);  // 1: open connections are abandoned
    CloseDebugWindowIfOpen(context);           // 2
    StopTraceFile(context.trace);
    context.trace.windowRequested = false;
    CloseMessageWindowIfOpen(context);         // 3
    ReleaseAllLoginRecords(context);           // the library frees their login structures
    UnloadClientLibrary(context);              // 4
    DisposeOwned(context.methodCallBlock);
    context.hostEntry = nullptr;
    context.state = PluginState::Uninitialised;  // 5
}

void EnsureClientLibrary(PluginContext& context) {
    if (LoadClientLibrary(context) == kLoadSucceeded) return;
    context.state = PluginState::LibraryFailed;
    ReportPluginMessage(context, kMsgLibraryLoadFailed, kSeverityError);
}

}  // namespace kivo
