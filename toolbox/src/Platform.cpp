// Dynamic libraries by name, the version information and the environment,
// standing in for the Windows calls of the same names.
#include "toolbox/Platform.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tb {
namespace {

// The folder that holds this library (libkivotoolbox.so); empty when unknown.
std::string OwnFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

}  // namespace

// A bare file name is looked for beside this library first, then by the
// dynamic loader's own search. nullptr when it cannot be loaded.
LibraryHandle LoadLibraryA(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') return nullptr;
    if (std::strchr(fileName, '/') == nullptr) {
        const std::string folder = OwnFolder();
        if (!folder.empty()) {
            if (void* lib = ::dlopen((folder + "/" + fileName).c_str(), kOpenFlags)) return lib;
        }
    }
    return ::dlopen(fileName, kOpenFlags);
}

void* GetProcAddress(LibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return ::dlsym(library, name);
}

void FreeLibrary(LibraryHandle library) {
#ifndef KIVO_SANITIZE  // sanitizer builds keep it mapped for the leak check at exit
    if (library != nullptr) ::dlclose(library);
#else
    (void)library;
#endif
}

bool GetVersionExA(OsVersionInfo* info) {
    if (info == nullptr) return false;
    *info = {};
    info->platformId = VER_PLATFORM_WIN32_NT;
    utsname name{};
    if (::uname(&name) == 0) {
        // "6.1.0-18-amd64": major, minor, then the patch level as the build.
        unsigned major = 0, minor = 0, build = 0;
        if (std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build) >= 2) {
            info->majorVersion = major;
            info->minorVersion = minor;
            info->buildNumber = build;
        }
    }
    return true;
}

std::uint32_t GetSysColor(int index) {
    // The face of buttons and dialogs: the grey the window driver's dialogs show.
    constexpr std::uint32_t kButtonFace = 0x00C0C0C0;  // 0x00BBGGRR
    constexpr std::uint32_t kWhite = 0x00FFFFFF;
    return index == COLOR_BTNFACE ? kButtonFace : kWhite;
}

const char* GetEnvironment(const char* name) {
    if (name == nullptr) return nullptr;
    return std::getenv(name);
}

}  // namespace tb
