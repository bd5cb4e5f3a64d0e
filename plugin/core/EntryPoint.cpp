// The entry point's steps, and the process-wide context it owns.
#include "plugin/core/EntryPoint.h"

#include <algorithm>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/Dispatch.h"
#include "plugin/core/LifeCycle.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/TraceHooks.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr int kLoadLibrarySelector = 120;

// Commands that run in Initialised without loading the client library.
bool RunsWithoutLibrary(std::int32_t selector) {
    // These selectors skip step 5 only; they still go through the state check and on to dispatch.
    return selector == 1 || selector == 2 || selector == kLoadLibrarySelector;
}

bool IsIgnoredSelector(std::int32_t selector) {
    return selector == kIgnoredSelector1 || selector == kIgnoredSelector2;
}

}  // namespace

// The context is built on the first call, and every later call returns the same object.
PluginContext& CurrentContext() {
    static PluginContext context;
    return context;
}

void RunEntryPoint(PluginContext& context, std::int32_t selector, void** params, std::int32_t* data, void* result) {
    ArgumentPointers args{};                                                       // 1
    // Copies a fixed number of pointers whatever the selector, so a non-null `params` must have at
    // least args.size() slots. With null, all the arguments stay null.
    if (params != nullptr) std::copy_n(params, args.size(), args.begin());
    if (selector >= kFirstSelector) TraceCommandName(context, selector);           // 2
    // Initialise and shutdown return before the state test of step 6, so they run in any state.
    if (selector == abi::kInitialiseSelector) {                                    // 3
        InitialisePlugin(context, reinterpret_cast<abi::HostEntry>(args[abi::kHostEntryArgSlot]), data);
        return;
    }
    if (selector == abi::kShutdownSelector) {                                      // 4
        ShutdownPlugin(context);
        return;
    }
    // The load's outcome is not examined here; step 6 reads the state afresh afterwards.
    if (!IsIgnoredSelector(selector) && context.state == PluginState::Initialised &&  // 5
        !RunsWithoutLibrary(selector))
        EnsureClientLibrary(context);
    // Compares by order, so the enumerators of PluginState must keep the states that cannot run
    // commands before Initialised.
    if (context.state < PluginState::Initialised) return;                         // 6
    if (IsIgnoredSelector(selector) || FindCommand(selector) == nullptr) return;   // 7
    DispatchCommand(context, selector, args, params, result);                      // 8
}

std::uint8_t SwapResource(std::uint32_t resourceType) {
    // The first byte is the length, as in a Pascal string. The space after \x13 also ends the
    // escape, since the B that follows is a hex digit.
    static constexpr std::uint8_t kByteSwapMessage[] = "\x13 ByteSawpping error";
    // Leaves out the length byte and the closing zero: 21 - 2 = 19 = 0x13.
    static_assert(sizeof kByteSwapMessage - 2 == 0x13);
    // An unexpected type only produces the debugger message; the answer is 1 either way.
    if (resourceType != tb::FourCC("SQL ")) tb::DebugStr(kByteSwapMessage);
    return 1;
}

}  // namespace kivo
