// The loaded plug-in: its library opened with dlopen and its entry point
// KivoPack, called for initialisation, shutdown and every command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kivo/HostAbi.h"

namespace kivohost {

class Plugin {
public:
    // nullptr and a message in `error` when the library or its entry cannot be found.
    static std::unique_ptr<Plugin> Load(const std::string& path, std::string& error);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // One call of KivoPack; `params` has at least kArgSlots pointers.
    void Call(std::int32_t selector, void** params, kivo::abi::ResultSlot* result);
    // Selector -1 with the host entry in the fourth argument slot.
    void Initialise(kivo::abi::HostEntry entry);
    void Shutdown();
    // Process exit follows: keep the library mapped (threads may still be parked in it).
    void KeepLoaded() { keepLoaded_ = true; }

    static constexpr int kArgSlots = kivo::abi::kCopiedArgPointers + 22;

private:
    Plugin(void* library, kivo::abi::KivoPackFn entry) : library_(library), entry_(entry) {}
    void* library_;
    kivo::abi::KivoPackFn entry_;
    std::int32_t data_ = 0;
    bool keepLoaded_ = false;
};

}  // namespace kivohost
