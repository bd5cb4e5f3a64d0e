// Writing a file aside and renaming it into place (see AtomicFile.h), with
// the test seam that makes such writes fail half-way.
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "FinderInfo.h"
#include "toolbox/Resources.h"

namespace tb {
namespace {

std::atomic<bool> gFailWrites{false};
std::atomic<bool> gKillWrites{false};
constexpr mode_t kNewFileMode = 0644;     // as every other file the toolbox creates, less the umask
constexpr std::size_t kTempSuffix = 6;     // the XXXXXX of mkstemp
constexpr int kTempAttempts = 8;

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

// The process's umask, read without changing it (Linux names it in
// /proc/self/status); the strictest mask when it cannot be read.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 077;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `fd` is still the file named `path` (a writer's temporary that a
// cleaner removed before its lock was taken no longer is).
bool StillNamed(int fd, const std::string& path) {
    struct stat byFd {}, byName {};
    return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byName) == 0 && SameFile(byFd, byName);
}

// A new temporary beside the target, held under an exclusive lock until the
// writer closes it after the rename: a lock nobody holds marks a temporary
// whose writer was killed.
bool CreateLockedTemp(const std::string& prefix, TempFile& temp) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string pattern = prefix + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX) == 0 && StillNamed(fd, pattern)) {
            temp.fd = fd;
            temp.path = pattern;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// Removes the temporaries of earlier writes of the same target that no
// writer holds any more (a process killed between creating and renaming).
void RemoveStaleTemps(const std::string& folder, const std::string& prefixName) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefixName.size() + kTempSuffix || name.compare(0, prefixName.size(), prefixName) != 0)
            continue;
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

namespace detail {

std::int16_t WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string folder = FolderOf(path);
    const std::string prefixName = "." + NameOf(path) + ".";
    RemoveStaleTemps(folder, prefixName);
    TempFile temp;
    if (!CreateLockedTemp(folder + "/" + prefixName, temp)) return ioErr;

    const int oldFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFd >= 0) {
        struct stat old {};
        if (::fstat(oldFd, &old) == 0) ::fchmod(temp.fd, old.st_mode & 07777);
        CopyFinderInfoAttr(oldFd, temp.fd);
        ::close(oldFd);
    } else {
        ::fchmod(temp.fd, kNewFileMode & ~CurrentUmask());
    }

    if (gFailWrites.load() || gKillWrites.load()) {
        WriteAll(temp.fd, bytes.substr(0, bytes.size() / 2));
        if (gKillWrites.load()) ::raise(SIGKILL);
        return ioErr;  // as if the disk filled up half-way
    }
    if (!WriteAll(temp.fd, bytes) || ::fsync(temp.fd) != 0) return ioErr;
    if (::rename(temp.path.c_str(), path.c_str()) != 0) return ioErr;
    temp.keep = true;
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) return ioErr;  // the lock goes with the descriptor, after the rename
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
void KillResourceFileWrites(bool on) { gKillWrites.store(on); }
}  // namespace testing

}  // namespace tb
