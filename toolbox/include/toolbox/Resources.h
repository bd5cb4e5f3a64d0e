// Toolbox resources: resource files (the host's resource file, the settings
// file), the chain of open files, resources by four-character type and number,
// and string lists. Writes are atomic (written aside, then renamed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Memory.h"

namespace tb {

using ResType = std::uint32_t;  // four characters, the first in the high byte
constexpr ResType FourCC(const char (&s)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}
inline constexpr ResType kStringListType = FourCC("STR#");

using RefNum = std::int16_t;  // -1 when a file cannot be opened
inline constexpr RefNum kNoResFile = -1;
inline constexpr std::int16_t resNotFound = -192;
inline constexpr std::int16_t fnfErr = -43;
inline constexpr std::int16_t ioErr = -36;
inline constexpr std::int16_t wrPermErr = -61;      // a change to a file opened for reading
inline constexpr std::int16_t resFNotFound = -193;  // no open resource file of that number
inline constexpr std::int16_t mapReadErr = -199;    // not a well-formed resource file

enum class Permission : std::uint8_t { Read, ReadWrite };

// Files. Opening makes the file current and puts it at the head of the chain.
bool CreateResFile(const std::string& path);          // an empty resource file; ResError on failure
RefNum OpenResFile(const std::string& path, Permission perm);
void CloseResFile(RefNum file);                        // writes pending changes when opened for writing
RefNum CurResFile();
void UseResFile(RefNum file);                          // searches start from this file
std::int16_t ResError();

// Loading searches the current file and then the files opened before it.
// The returned handle belongs to the resource map (do not dispose it); its
// contents are a copy the caller may read. kNullHandle when not found.
Handle GetResource(ResType type, std::int16_t id);
Handle Get1Resource(ResType type, std::int16_t id);   // the current file only

// Item `index` (from 1) of string list `id` as a length-prefixed string's
// characters (host character set). Empty when the list or the item is missing.
std::string GetIndString(std::int16_t id, std::int16_t index);
// How many items string list `id` holds; 0 when it is missing.
std::int16_t CountIndStrings(std::int16_t id);
// Length-prefixed form into a 256-byte buffer (length byte first).
void GetIndString(std::uint8_t* str255, std::int16_t id, std::int16_t index);

// Changes to the current file (opened for writing); UpdateResFile writes them.
void AddResource(ResType type, std::int16_t id, const void* bytes, std::size_t size,
                 std::string_view name = {});
void ChangeResource(ResType type, std::int16_t id, const void* bytes, std::size_t size);
void RemoveResource(ResType type, std::int16_t id);
void UpdateResFile(RefNum file);

// A version resource ('vers' `id`): its number and texts; false when missing.
struct VersionInfo {
    std::uint8_t major = 0, minor = 0, fix = 0;
    std::string shortText, longText;  // host character set
};
bool GetVersionInfo(std::int16_t id, VersionInfo* out);

// A string list resource's bytes from its items (int16 count, then Pascal strings).
std::string BuildStringList(const std::string* items, std::size_t count);

namespace testing {
// While on, every write of a resource file fails half-way (as on a full
// disk): the file on disk keeps its old contents and ResError is ioErr.
void FailResourceFileWrites(bool on);
// While on, a write of a resource file kills the process half-way (SIGKILL),
// leaving its temporary beside the file as a killed writer does.
void KillResourceFileWrites(bool on);
}  // namespace testing

}  // namespace tb
