// Stand-ins for the operating-system calls the plug-in makes: dynamic
// libraries by name, the version information, the INI reader and the
// environment lookup.
#pragma once

#include <cstdint>
#include <string>

namespace tb {

using LibraryHandle = void*;
LibraryHandle LoadLibraryA(const char* fileName);    // dlopen; a bare name is searched beside the plug-in first
void* GetProcAddress(LibraryHandle library, const char* name);  // dlsym; nullptr when absent
void FreeLibrary(LibraryHandle library);

struct OsVersionInfo {
    std::uint32_t majorVersion, minorVersion, buildNumber, platformId;
};
inline constexpr std::uint32_t VER_PLATFORM_WIN32s = 0;
inline constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;
bool GetVersionExA(OsVersionInfo* info);             // platform id 2 on Linux

// Reads `key` of `[section]` from an INI file; returns the number of characters
// copied into `out` (at most size - 1, NUL-terminated), or the default's.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                       char* out, std::uint32_t size, const char* fileName);

// System colours as 0x00BBGGRR values (COLOR_BTNFACE: the face of buttons,
// the colour magenta pixels of dialog pictures take).
inline constexpr int COLOR_BTNFACE = 15;
std::uint32_t GetSysColor(int index);

// The C run time's environment lookup; nullptr when unset.
const char* GetEnvironment(const char* name);

}  // namespace tb
