// The records behind the host's login and connection handles, told apart by
// the signature in their first four bytes, and a lock that reads a record
// through its handle. Records are private to the plug-in: fields keep their
// documented order, DB-Library pointers are native.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

// Signatures: the first character in the most significant byte.
inline constexpr std::uint32_t kLoginSignature = 0x4C6F6720;  // 'Log '
inline constexpr std::uint32_t kProcSignature = 0x50726F63;   // 'Proc'
inline constexpr std::uint32_t kLinkSignature = 0x436F6E74;   // 'Cont'
inline constexpr std::uint32_t kClosedSignature = 0;

inline constexpr std::size_t kServerNameSize = 64;
inline constexpr std::size_t kMaxServerNameLength = 62;
inline constexpr std::size_t kLastCommandSize = 256;
inline constexpr std::size_t kMaxLastCommandLength = 250;

struct LoginRecord {
    std::uint32_t signature;                // 'Log '
    LOGINREC* login;                        // from dblogin
    std::uint8_t server[kServerNameSize];   // length byte, at most 62 characters, NUL
};

struct ProcRecord {
    std::uint32_t signature;                     // 'Proc'; 0 once closed
    tb::Handle bindings;                         // BindingList, null until the first result set
    DBPROCESS* dbproc;                           // the client library's connection
    std::uint8_t lastCommand[kLastCommandSize];  // length byte, at most 250 characters, NUL
    std::int16_t textWriteMode;                  // text or image write in progress
    tb::Handle returnValues;                     // RPC parameter bookkeeping, null at open
};

static_assert(std::is_trivially_copyable_v<LoginRecord> && std::is_trivially_copyable_v<ProcRecord>);

// The signature of the block behind `handle`, or 0 when the handle does not
// resolve (released, stale or null) or the block is shorter than a signature.
// A released block is never touched.
std::uint32_t ReadSignature(tb::Handle handle);

// A new zero-filled block the size of `Record` (null when memory is short).
template <class Record>
tb::Handle NewRecordBlock() {
    return tb::NewHandle(sizeof(Record));
}

// Locks a record's block for the lifetime of the object and gives typed
// access. Empty (false) when the handle does not resolve or the block is too
// small for the record; callers check the signature themselves.
template <class Record>
class RecordLock {
public:
    explicit RecordLock(tb::Handle handle)
        : lock_(handle),
          record_(lock_.data() != nullptr && lock_.sizeWhenLocked() >= sizeof(Record)
                      ? reinterpret_cast<Record*>(lock_.data())
                      : nullptr) {}
    Record* get() const { return record_; }
    Record* operator->() const { return record_; }
    Record& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    tb::HandleLock lock_;
    Record* record_;
};

}  // namespace kivo
