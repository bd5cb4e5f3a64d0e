// Files with a type and creator, byte access through numbered open files
// with the Macintosh error codes, and the default folder.
#include "toolbox/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <mutex>
#include <vector>

#include "FinderInfo.h"

namespace tb {
namespace {

// An fd of -1 marks a free slot. The permission is kept so that WriteFile and SetFileLength can
// refuse a read-only file themselves, before any system call.
struct OpenFileRec {
    int fd = -1;
    Permission perm = Permission::Read;
};

// The mutex guards both the slots and the default folder. Slots are never erased, only marked free
// and reused, so closing one file does not shift the numbers of the others.
struct FileTable {
    std::mutex mutex;
    std::vector<OpenFileRec> files;  // FileRef n is files[n - 1]
    std::string defaultFolder;       // empty: the working folder
};

FileTable& TheFiles() {
    // Built on first use, which C++ makes thread-safe, so it is ready even for calls made while
    // other statics are being initialised.
    static FileTable table;
    return table;
}

// A FileRef is the slot index plus one, so with this limit the highest one handed out is 32767,
// the largest signed 16-bit value.
constexpr std::size_t kMaxOpenFiles = INT16_MAX;

// Several errno values share one code, and whatever is not listed becomes ioErr. Callers must pass
// errno on before another call can overwrite it.
std::int16_t ErrnoToOsErr(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return fnfErr;
        case EEXIST: return dupFNErr;
        case EACCES:
        case EPERM:
        case EROFS: return wrPermErr;
        case EMFILE:
        case ENFILE: return tmfoErr;
        case ENOSPC:
        case EDQUOT: return dskFulErr;
        default: return ioErr;
    }
}

// The errno each error code stands for, to name it in the system's words.
struct ErrorErrno {
    std::int16_t err;
    int number;
};
// Holds one representative errno per code, since ErrnoToOsErr cannot be reversed: fnfErr may have
// come from ENOTDIR but is worded as ENOENT.
constexpr ErrorErrno kErrorErrnos[] = {
    {fnfErr, ENOENT}, {dupFNErr, EEXIST}, {wrPermErr, EACCES}, {tmfoErr, EMFILE},
    {dskFulErr, ENOSPC}, {ioErr, EIO},
};

// The descriptor of an open file, or -1 (and rfNumErr in *err).
OpenFileRec Lookup(FileRef ref, std::int16_t* err) {
    FileTable& table = TheFiles();
    std::lock_guard lock(table.mutex);
    // The range tests come first, as they are what makes the index valid. A ref whose slot has
    // been closed fails on the fd test.
    if (ref <= 0 || static_cast<std::size_t>(ref) > table.files.size() || table.files[ref - 1].fd < 0) {
        *err = rfNumErr;
        return {};
    }
    *err = noErr;
    // Returned by value, so callers do their I/O without holding the mutex and are not affected
    // when the vector grows.
    return table.files[ref - 1];
}

}  // namespace

std::string DefaultFolder() {
    FileTable& table = TheFiles();
    {
        // The lock covers only the stored folder; the scope ends before the system is asked for
        // the working folder.
        std::lock_guard lock(table.mutex);
        if (!table.defaultFolder.empty()) return table.defaultFolder;
    }
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string(".");
}

void SetDefaultFolder(const std::string& folder) {
    FileTable& table = TheFiles();
    std::lock_guard lock(table.mutex);
    table.defaultFolder = folder;
}

// An absolute name wins over the folder, and a slash is added only when the folder lacks one: "a"
// and "a/" both give "a/b" for the name "b".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    if (name.front() == '/') return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// An empty path resolves to the default folder itself, because JoinPath returns the folder when
// the name is empty.
std::string ResolvePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return JoinPath(DefaultFolder(), path);
}

std::int16_t CreateFile(const std::string& name, ResType type, ResType creator) {
    const std::string path = ResolvePath(name);
    // O_EXCL makes the existence test and the creation one step, so an existing file is never
    // opened here but reported as dupFNErr. O_CLOEXEC keeps the descriptor out of programs started
    // by exec.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return ErrnoToOsErr(errno);
    ::close(fd);
    detail::RemoveFinderInfoSidecar(path);  // a stale one of an earlier file of that name
    // When the type and creator cannot be stored, ioErr is returned while the new empty file stays
    // on disk.
    return detail::WriteFinderInfo(path, {type, creator}) ? noErr : ioErr;
}

std::int16_t GetFileInfo(const std::string& name, ResType* type, ResType* creator) {
    const std::string path = ResolvePath(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoToOsErr(errno);
    detail::FinderInfo info;
    // Having no finder info is not an error: the file is reported with type and creator zero.
    // Either out pointer may be null when the caller wants just the other.
    if (!detail::ReadFinderInfo(path, &info)) info = {};
    if (type != nullptr) *type = info.type;
    if (creator != nullptr) *creator = info.creator;
    return noErr;
}

std::int16_t SetFileInfo(const std::string& name, ResType type, ResType creator) {
    const std::string path = ResolvePath(name);
    struct stat st {};
    // Checks for the file first, so a missing one gives fnfErr rather than a sidecar written for a
    // file that does not exist.
    if (::stat(path.c_str(), &st) != 0) return ErrnoToOsErr(errno);
    return detail::WriteFinderInfo(path, {type, creator}) ? noErr : ioErr;
}

std::int16_t OpenFile(const std::string& name, Permission perm, FileRef* ref) {
    if (ref == nullptr) return paramErr;
    *ref = 0;
    const std::string path = ResolvePath(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoToOsErr(errno);
    // A folder can be opened read-only by open(), so it has to be turned away explicitly.
    if (S_ISDIR(st.st_mode)) return fnfErr;
    const int fd = ::open(path.c_str(), (perm == Permission::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return ErrnoToOsErr(errno);
    FileTable& table = TheFiles();
    std::lock_guard lock(table.mutex);
    // Takes the lowest free slot: with refs 1, 2 and 3 handed out and 2 closed, the next file
    // opened gets ref 2 again.
    std::size_t slot = 0;
    while (slot < table.files.size() && table.files[slot].fd >= 0) ++slot;
    // The file is already open at this point, so its descriptor must be closed before giving up.
    if (slot >= kMaxOpenFiles) {
        ::close(fd);
        return tmfoErr;
    }
    if (slot == table.files.size()) table.files.emplace_back();
    table.files[slot] = {fd, perm};
    *ref = static_cast<FileRef>(slot + 1);
    return noErr;
}

std::int16_t ReadFile(FileRef ref, void* buffer, std::int32_t* count) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    if (count == nullptr || *count < 0 || (buffer == nullptr && *count > 0)) return paramErr;
    auto* out = static_cast<char*>(buffer);
    std::int32_t done = 0;
    // read() may deliver less than asked, so it is repeated until the count is met, the file ends
    // or an error occurs. A call interrupted by a signal is simply retried.
    while (done < *count) {
        const ssize_t n = ::read(file.fd, out + done, static_cast<std::size_t>(*count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return ioErr;
        }
        if (n == 0) break;
        done += static_cast<std::int32_t>(n);
    }
    // With 100 bytes asked for and 30 left, *count becomes 30 and the result is eofErr; the 30
    // bytes are valid. Asking for zero bytes gives noErr even at the end of the file.
    const bool short_ = done < *count;
    *count = done;
    return short_ ? eofErr : noErr;
}

std::int16_t ReadLine(FileRef ref, void* buffer, std::int32_t* count, char newline) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    if (count == nullptr || *count < 0 || (buffer == nullptr && *count > 0)) return paramErr;
    // A whole buffer is read at once and the position then moved back to just after the line end,
    // which needs the starting offset. From offset 10, "ab", a newline and "cd" give *count 3 and
    // a new position of 13.
    const off_t start = ::lseek(file.fd, 0, SEEK_CUR);
    std::int32_t wanted = *count;
    err = ReadFile(ref, buffer, &wanted);
    // eofErr is let through, because a line may well lie within the bytes that were read before
    // the end.
    if (err != noErr && err != eofErr) {
        *count = wanted;
        return err;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    for (std::int32_t i = 0; i < wanted; ++i) {
        if (bytes[i] == newline) {  // stop after the line end; the rest is read again later
            ::lseek(file.fd, start + i + 1, SEEK_SET);
            *count = i + 1;
            return noErr;
        }
    }
    *count = wanted;
    // No line end was found: noErr means the buffer filled up first, eofErr that the file ended.
    // The position stays after the bytes returned.
    return err;
}

std::int16_t WriteFile(FileRef ref, const void* buffer, std::int32_t* count) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    if (count == nullptr || *count < 0 || (buffer == nullptr && *count > 0)) return paramErr;
    if (file.perm != Permission::ReadWrite) {
        *count = 0;
        return wrPermErr;
    }
    const auto* in = static_cast<const char*>(buffer);
    std::int32_t done = 0;
    // A partial write continues from where it stopped. On failure *count tells how many bytes were
    // written before it, and a full disk shows up as dskFulErr.
    while (done < *count) {
        const ssize_t n = ::write(file.fd, in + done, static_cast<std::size_t>(*count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *count = done;
            return ErrnoToOsErr(errno);
        }
        done += static_cast<std::int32_t>(n);
    }
    return noErr;
}

std::int16_t SetFileLength(FileRef ref, std::int32_t length) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    if (length < 0) return paramErr;
    if (file.perm != Permission::ReadWrite) return wrPermErr;
    if (::ftruncate(file.fd, length) != 0) return ioErr;
    // ftruncate leaves the position alone. If it stayed beyond the new end, the next write would
    // leave a gap of zeros, so it is pulled back to the end.
    if (::lseek(file.fd, 0, SEEK_CUR) > length) ::lseek(file.fd, length, SEEK_SET);
    return noErr;
}

std::int16_t GetFileLength(FileRef ref, std::int32_t* length) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    struct stat st {};
    if (length == nullptr) return paramErr;
    if (::fstat(file.fd, &st) != 0) return ioErr;
    *length = static_cast<std::int32_t>(st.st_size);
    return noErr;
}

// Positions count from the start of the file; beyond its end is eofErr.
std::int16_t SetFilePosition(FileRef ref, std::int32_t position) {
    std::int16_t err = noErr;
    const OpenFileRec file = Lookup(ref, &err);
    if (err != noErr) return err;
    if (position < 0) return posErr;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return ioErr;
    // A position equal to the length is allowed, as that is where appending starts. Anything
    // further leaves the file positioned at its end as well as returning eofErr.
    if (position > st.st_size) {
        ::lseek(file.fd, 0, SEEK_END);
        return eofErr;
    }
    return ::lseek(file.fd, position, SEEK_SET) < 0 ? ioErr : noErr;
}

std::int16_t CloseFile(FileRef ref) {
    FileTable& table = TheFiles();
    std::lock_guard lock(table.mutex);
    if (ref <= 0 || static_cast<std::size_t>(ref) > table.files.size() || table.files[ref - 1].fd < 0) return rfNumErr;
    const int rc = ::close(table.files[ref - 1].fd);
    // The slot is freed even when close() reports an error: Linux has released the descriptor by
    // then, and closing the same number again could hit another file.
    table.files[ref - 1].fd = -1;
    return rc == 0 ? noErr : ioErr;
}

std::int16_t DeleteFile(const std::string& name) {
    const std::string path = ResolvePath(name);
    if (::unlink(path.c_str()) != 0) return ErrnoToOsErr(errno);
    // Comes after the unlink has succeeded, so a file that could not be deleted keeps its type and
    // creator.
    detail::RemoveFinderInfoSidecar(path);
    return noErr;
}

namespace {
// Entries are only ever appended, so a FolderRef keeps naming the same folder for the life of the
// process.
std::vector<std::string>& FolderRefs() {
    static std::vector<std::string> folders;
    return folders;
}
}  // namespace

// The same text gets the same ref back. Paths are compared as written, so "a" and "a/" count as
// two folders. Refs start at 1, and 0 means that the list is full.
FolderRef FolderRefForPath(const std::string& folder) {
    auto& folders = FolderRefs();
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i] == folder) return static_cast<FolderRef>(i + 1);
    if (folders.size() >= 0x7FFF) return 0;
    folders.push_back(folder);
    return static_cast<FolderRef>(folders.size());
}

std::string FolderPathOfRef(FolderRef ref) {
    const auto& folders = FolderRefs();
    if (ref < 1 || static_cast<std::size_t>(ref) > folders.size()) return {};
    return folders[static_cast<std::size_t>(ref - 1)];
}

// Codes that kErrorErrnos does not list are given as a number.
std::string FileErrorText(std::int16_t err) {
    for (const ErrorErrno& e : kErrorErrnos)
        if (e.err == err) return std::strerror(e.number);
    return "error " + std::to_string(err);
}

}  // namespace tb
