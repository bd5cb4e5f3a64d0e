// Toolbox files: files with a four-character type and creator, byte access,
// and the default folder. Paths use '/'.
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/Resources.h"

namespace tb {

using FileRef = std::int16_t;  // an open file; 0 never names one
inline constexpr std::int16_t eofErr = -39;
inline constexpr std::int16_t dupFNErr = -48;
inline constexpr std::int16_t posErr = -40;     // a position before the start of the file
inline constexpr std::int16_t tmfoErr = -42;    // too many files open
inline constexpr std::int16_t paramErr = -50;
inline constexpr std::int16_t rfNumErr = -51;   // no open file of that number
inline constexpr std::int16_t dskFulErr = -34;  // the disk (or the user's quota) is full

std::int16_t CreateFile(const std::string& path, ResType type, ResType creator);  // 0 or an error code
std::int16_t GetFileInfo(const std::string& path, ResType* type, ResType* creator);
std::int16_t SetFileInfo(const std::string& path, ResType type, ResType creator);
std::int16_t OpenFile(const std::string& path, Permission perm, FileRef* ref);
std::int16_t ReadFile(FileRef ref, void* buffer, std::int32_t* count);            // *count in: wanted, out: read; eofErr at the end
// Reads up to *count bytes, stopping after `newline` (the line-read mode of the file system).
std::int16_t ReadLine(FileRef ref, void* buffer, std::int32_t* count, char newline = '\n');
std::int16_t WriteFile(FileRef ref, const void* buffer, std::int32_t* count);
std::int16_t SetFileLength(FileRef ref, std::int32_t length);
std::int16_t GetFileLength(FileRef ref, std::int32_t* length);
std::int16_t SetFilePosition(FileRef ref, std::int32_t position);
std::int16_t CloseFile(FileRef ref);
std::int16_t DeleteFile(const std::string& path);

// The system's words for a file error code ("No space left on device"), for
// an alert that names what went wrong.
std::string FileErrorText(std::int16_t err);

std::string DefaultFolder();                       // the current working folder unless set
void SetDefaultFolder(const std::string& folder);
std::string JoinPath(const std::string& folder, const std::string& name);
// A relative path taken from the default folder; an absolute path unchanged.
// Every call above that takes a path (and the resource files') resolves it so.
std::string ResolvePath(const std::string& path);

// Folder references: a small number standing for a folder, as a host
// hands one to the plug-in (HostGetFolderRef). The same folder always gets
// the same reference; 0 never names one.
using FolderRef = std::int16_t;
FolderRef FolderRefForPath(const std::string& folder);
std::string FolderPathOfRef(FolderRef ref);        // empty for an unknown reference

namespace testing {
// Keep type and creator in the sidecar file even where extended attributes work.
void ForceFinderInfoSidecar(bool on);
}  // namespace testing

}  // namespace tb
