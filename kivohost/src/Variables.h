// The host's variables and arrays: each kept as its 260-byte HostValue
// record (the layout the plug-in reads and writes) under its name. The host
// owns the data handles in the records and releases the ones a new value
// no longer uses.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ArrayData.h"
#include "kivo/HostAbi.h"
#include "toolbox/Memory.h"

namespace kivohost {

using ValueRecord = std::array<std::uint8_t, kivo::abi::kHostValueSize>;
// A value record's bytes wherever they lie (a ValueRecord, or the plug-in's HostValue).
using RecordBytes = std::span<const std::uint8_t, kivo::abi::kHostValueSize>;

inline ValueKind KindOf(const std::uint8_t* record) { return static_cast<ValueKind>(static_cast<std::int8_t>(record[0])); }
inline void SetKind(std::uint8_t* record, ValueKind kind) { record[0] = static_cast<std::uint8_t>(kind); }

struct Variable {
    ValueRecord record{};
    std::vector<std::string> pictures;  // picture arrays: elements 1..n (no addressable data)
    ValueKind kind() const { return KindOf(record.data()); }
};

class Variables {
public:
    explicit Variables(bool realIs10Bytes);
    ~Variables();
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;

    bool realIs10Bytes() const { return realIs10Bytes_; }

    // The interprocess prefixes (host characters). Names that begin with any of
    // them are one variable: they are kept under the first prefix.
    void SetPrefixes(const std::vector<std::string>& prefixes);
    std::string Canonical(std::string_view hostName) const;

    Variable* Find(std::string_view hostName);
    // The prefixed services pass the name without its prefix: the variable is
    // looked up with the prefix put back first, then under the bare name.
    Variable* FindPrefixed(std::string_view bareName);
    std::string PrefixedStoreName(std::string_view bareName);

    // Stores a value record as the plug-in's HostSetVariable does (creating the
    // variable when it is missing); handles no longer used are disposed. The
    // record may be the variable's own.
    Variable& Store(std::string_view hostName, RecordBytes record);
    void Replace(Variable& variable, RecordBytes record);

    // A fresh variable or array of `kind` (0 elements); `size` is a string's
    // maximum length or a string array's element size. Replaces an existing one.
    bool Declare(std::string_view hostName, ValueKind kind, int size, std::string& error);

    // Data handle and element helpers for arrays.
    static std::int32_t ArrayCount(const Variable& v) { return kivo::abi::Get32(v.record.data() + kivo::abi::hv::ArrayCount); }
    static tb::Handle ArrayHandle(const Variable& v) { return kivo::abi::GetU32(v.record.data() + kivo::abi::hv::ArrayHandle); }

private:
    // Names are looked up as views, without building a string; they are short,
    // so a byte-at-a-time hash (64-bit FNV-1a) is cheaper than the library's.
    struct NameHash {
        using is_transparent = void;
        static constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
        static constexpr std::uint64_t kPrime = 1099511628211ULL;
        std::size_t operator()(std::string_view name) const {
            std::uint64_t hash = kOffsetBasis;
            for (const char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * kPrime;
            return static_cast<std::size_t>(hash);
        }
    };
    Variable* FindCanonical(std::string_view canonicalName);
    // Whether the name begins with one of the interprocess prefixes (most
    // names are told apart by their first character alone).
    bool HasPrefix(std::string_view hostName) const {
        return !hostName.empty() && prefixStarts_[static_cast<std::uint8_t>(hostName.front())] &&
               PrefixOf(hostName) != nullptr;
    }
    const std::string* PrefixOf(std::string_view hostName) const;
    std::vector<tb::Handle> HandlesOf(const ValueRecord& record) const;
    std::unordered_map<std::string, Variable, NameHash, std::equal_to<>> variables_;
    std::vector<std::string> prefixes_;
    std::array<bool, 256> prefixStarts_{};  // the first characters of the prefixes
    bool realIs10Bytes_;
};

}  // namespace kivohost
