// Loading the plug-in library and calling its entry point.
#include "Plugin.h"

#include <dlfcn.h>

#include <array>

namespace kivohost {

namespace abi = kivo::abi;

std::unique_ptr<Plugin> Plugin::Load(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        error = "cannot load the plug-in " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    void* symbol = dlsym(library, "KivoPack");
    if (symbol == nullptr) {
        error = "the plug-in " + path + " exports no KivoPack";
        dlclose(library);
        return nullptr;
    }
    return std::unique_ptr<Plugin>(new Plugin(library, reinterpret_cast<abi::KivoPackFn>(symbol)));
}

Plugin::~Plugin() {
#ifndef KIVO_SANITIZE  // sanitizer builds keep it mapped for the leak check at exit
    if (!keepLoaded_) dlclose(library_);
#endif
}

void Plugin::Call(std::int32_t selector, void** params, abi::ResultSlot* result) {
    entry_(selector, params, &data_, result);
}

void Plugin::Initialise(abi::HostEntry entry) {
    std::array<void*, kArgSlots> params{};
    params[abi::kHostEntryArgSlot] = reinterpret_cast<void*>(entry);
    abi::ResultSlot result{};
    Call(abi::kInitialiseSelector, params.data(), &result);
}

void Plugin::Shutdown() {
    std::array<void*, kArgSlots> params{};
    abi::ResultSlot result{};
    Call(abi::kShutdownSelector, params.data(), &result);
}

}  // namespace kivohost
