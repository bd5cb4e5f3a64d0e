// Loads the toolbox's companion libraries from beside the toolbox library,
// wherever the installed tree has been moved.
#include "toolbox/Companions.h"

#include <dlfcn.h>

#include "toolbox/Platform.h"

namespace tb {

void* CompanionEntry(const char* fileName, const char* symbol, std::string& error) {
    LibraryHandle library = LoadLibraryA(fileName);
    if (library == nullptr) {
        const char* why = ::dlerror();
        error = why != nullptr ? why : std::string("cannot load ") + fileName;
        return nullptr;
    }
    void* entry = GetProcAddress(library, symbol);
    if (entry == nullptr) error = std::string(fileName) + " has no " + symbol;
    return entry;
}

}  // namespace tb
