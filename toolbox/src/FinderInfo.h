// Where a file's type and creator are kept: an extended attribute of the
// file, or, on file systems without extended attributes, a small sidecar
// file ".<name>.finf" beside it. Eight bytes: type then creator, little-endian.
#pragma once

#include <cstdint>
#include <string>

namespace tb::detail {

inline constexpr char kFinderInfoAttr[] = "user.kivo.finderinfo";
inline constexpr char kFinderInfoSidecarSuffix[] = ".finf";
inline constexpr std::size_t kFinderInfoSize = 8;

struct FinderInfo {
    std::uint32_t type = 0;
    std::uint32_t creator = 0;
};

// The sidecar path of `path` (same folder, ".<name>.finf").
std::string FinderInfoSidecarPath(const std::string& path);
// Reads the finder info of an existing file; false when it has none.
bool ReadFinderInfo(const std::string& path, FinderInfo* info);
// Stores the finder info of an existing file; false on failure.
bool WriteFinderInfo(const std::string& path, const FinderInfo& info);
// Drops the finder info kept beside a file that is being deleted.
void RemoveFinderInfoSidecar(const std::string& path);
// Copies the extended attribute from one open file to another; no-op when absent.
void CopyFinderInfoAttr(int fromFd, int toFd);

}  // namespace tb::detail
