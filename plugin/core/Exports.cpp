// The plug-in's only two exported functions.
#include <cstdint>

#include "plugin/core/EntryPoint.h"
#include "plugin/core/PluginContext.h"

extern "C" __attribute__((visibility("default"))) void KivoPack(std::int32_t selector, void** params,
                                                                std::int32_t* data, void* result) {
    // A command answers its own exceptions (RunCommand); this is the last
    // guard, for the steps around it: no exception reaches a C host.
    try {
        kivo::RunEntryPoint(kivo::CurrentContext(), selector, params, data, result);
    } catch (...) {
    }
}

extern "C" __attribute__((visibility("default"))) std::uint8_t SwapRsrcProc(std::int32_t, std::uint32_t resourceType,
                                                                            std::int32_t, std::int32_t) {
    return kivo::SwapResource(resourceType);
}
