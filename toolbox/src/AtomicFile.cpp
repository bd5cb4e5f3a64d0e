// Writing a file aside and renaming it into place (see AtomicFile.h), with
// the test seam that makes such writes fail half-way.
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "FinderInfo.h"
#include "toolbox/Resources.h"

namespace tb {
namespace {

std::atomic<bool> gFailWrites{false};
constexpr mode_t kNewFileMode = 0644;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes a descriptor and removes the temporary file unless disarmed.
struct TempFile {
    int fd = -1;
    std::string path;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

namespace detail {

std::int16_t WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path);
    TempFile temp;
    std::string pattern = folder + "/." + NameOf(path) + ".XXXXXX";
    temp.fd = ::mkstemp(pattern.data());
    if (temp.fd < 0) return ioErr;
    temp.path = pattern;

    struct stat old {};
    const int oldFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFd >= 0) {
        if (::fstat(oldFd, &old) == 0) ::fchmod(temp.fd, old.st_mode & 07777);
        CopyFinderInfoAttr(oldFd, temp.fd);
        ::close(oldFd);
    } else {
        ::fchmod(temp.fd, kNewFileMode);
    }

    if (gFailWrites.load()) {
        WriteAll(temp.fd, bytes.substr(0, bytes.size() / 2));
        return ioErr;  // as if the disk filled up half-way
    }
    if (!WriteAll(temp.fd, bytes) || ::fsync(temp.fd) != 0) return ioErr;
    if (::close(temp.fd) != 0) {
        temp.fd = -1;
        return ioErr;
    }
    temp.fd = -1;
    if (::rename(temp.path.c_str(), path.c_str()) != 0) return ioErr;
    temp.keep = true;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

}  // namespace detail

namespace testing {
void FailResourceFileWrites(bool on) { gFailWrites.store(on); }
}  // namespace testing

}  // namespace tb
