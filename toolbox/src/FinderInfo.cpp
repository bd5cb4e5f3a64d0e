// Type and creator of a file in an extended attribute, or in a sidecar file
// where the file system has no extended attributes (see FinderInfo.h).
#include "FinderInfo.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "toolbox/Files.h"

namespace tb {
namespace {

// While set, both reading and writing skip the extended attribute, so tests can exercise the
// sidecar on any file system.
std::atomic<bool> gForceSidecar{false};
using InfoBytes = std::array<char, detail::kFinderInfoSize>;

// Shifting low byte first fixes the stored order whatever the machine's own: type 0x54455854 is
// stored as 54 58 45 54, with the creator in bytes 4 to 7.
InfoBytes Encode(const detail::FinderInfo& info) {
    InfoBytes bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((info.type >> (8 * i)) & 0xFF);
        bytes[static_cast<std::size_t>(4 + i)] = static_cast<char>((info.creator >> (8 * i)) & 0xFF);
    }
    return bytes;
}

detail::FinderInfo Decode(const InfoBytes& bytes) {
    detail::FinderInfo info;
    for (int i = 0; i < 4; ++i) {
        // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
        // otherwise be sign-extended and set all the higher bits.
        info.type |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)])) << (8 * i);
        info.creator |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(4 + i)])) << (8 * i);
    }
    return info;
}

bool NoAttributes(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

bool ReadSidecar(const std::string& path, detail::FinderInfo* info) {
    std::ifstream in(detail::FinderInfoSidecarPath(path), std::ios::binary);
    InfoBytes bytes{};
    // A missing or too short sidecar fails here, before *info is touched.
    if (!in.read(bytes.data(), bytes.size())) return false;
    *info = Decode(bytes);
    return true;
}

bool WriteSidecar(const std::string& path, const detail::FinderInfo& info) {
    std::ofstream out(detail::FinderInfoSidecarPath(path), std::ios::binary | std::ios::trunc);
    const InfoBytes bytes = Encode(info);
    // The flush pushes the bytes out now, so a write error such as a full disk reaches the result
    // instead of being lost when the stream is destroyed.
    return static_cast<bool>(out.write(bytes.data(), bytes.size()).flush());
}

}  // namespace

namespace detail {

// The slash stays with the folder part: "/a/b" gives "/a/.b.finf", and a bare "b" gives ".b.finf".
std::string FinderInfoSidecarPath(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + kFinderInfoSidecarSuffix;
}

bool ReadFinderInfo(const std::string& path, FinderInfo* info) {
    if (!gForceSidecar.load()) {
        InfoBytes bytes{};
        const ssize_t n = ::getxattr(path.c_str(), kFinderInfoAttr, bytes.data(), bytes.size());
        // Only an attribute of exactly eight bytes counts; with any other outcome the sidecar is
        // tried.
        if (n == static_cast<ssize_t>(bytes.size())) {
            *info = Decode(bytes);
            return true;
        }
    }
    return ReadSidecar(path, info);
}

bool WriteFinderInfo(const std::string& path, const FinderInfo& info) {
    if (!gForceSidecar.load()) {
        const InfoBytes bytes = Encode(info);
        if (::setxattr(path.c_str(), kFinderInfoAttr, bytes.data(), bytes.size(), 0) == 0) return true;
        // Only a file system without attributes leads to the sidecar. Any other error, such as a
        // missing permission, is reported as failure.
        if (!NoAttributes(errno)) return false;
    }
    return WriteSidecar(path, info);
}

// The result is ignored, since most often there may be no sidecar to remove.
void RemoveFinderInfoSidecar(const std::string& path) { ::unlink(FinderInfoSidecarPath(path).c_str()); }

void CopyFinderInfoAttr(int fromFd, int toFd) {
    InfoBytes bytes{};
    const ssize_t n = ::fgetxattr(fromFd, kFinderInfoAttr, bytes.data(), bytes.size());
    if (n == static_cast<ssize_t>(bytes.size())) ::fsetxattr(toFd, kFinderInfoAttr, bytes.data(), bytes.size(), 0);
}

}  // namespace detail

namespace testing {
void ForceFinderInfoSidecar(bool on) { gForceSidecar.store(on); }
}  // namespace testing

}  // namespace tb
