// Finds and loads the toolbox's companion libraries next to the toolbox
// library, wherever the installed tree has been moved.
#include "toolbox/Companions.h"

#include <dlfcn.h>

namespace tb {

namespace {

// The directory holding this library, with its final slash.
std::string ToolboxDirectory() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ToolboxDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void* CompanionEntry(const char* fileName, const char* symbol, std::string& error) {
    const std::string path = ToolboxDirectory() + fileName;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        error = why != nullptr ? why : "cannot load " + path;
        return nullptr;
    }
    void* entry = ::dlsym(library, symbol);
    if (entry == nullptr) error = path + " has no " + symbol;
    return entry;
}

}  // namespace tb
