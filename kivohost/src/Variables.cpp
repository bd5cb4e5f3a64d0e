// Host variables and arrays: declaration, lookup (with the interprocess
// prefixes), storing records from the plug-in and releasing replaced handles.
#include "Variables.h"

#include <algorithm>
#include <cstring>

namespace kivohost {

namespace abi = kivo::abi;
namespace hv = kivo::abi::hv;

Variables::Variables(bool realIs10Bytes) : realIs10Bytes_(realIs10Bytes) {
    std::string ignored;
    Declare("OK", ValueKind::LongInteger, 0, ignored);
}

Variables::~Variables() {
    for (auto& [name, v] : variables_)
        for (tb::Handle h : HandlesOf(v.record)) tb::DisposeHandle(h);
}

void Variables::SetPrefixes(const std::vector<std::string>& prefixes) {
    prefixes_.clear();
    prefixStarts_.fill(false);
    for (const auto& p : prefixes) {
        if (p.empty()) continue;
        prefixes_.push_back(p);
        prefixStarts_[static_cast<std::uint8_t>(p.front())] = true;
    }
}

std::string Variables::Canonical(std::string_view hostName) const {
    const std::string* prefix = PrefixOf(hostName);
    if (prefix == nullptr) return std::string(hostName);
    return prefixes_.front() + std::string(hostName.substr(prefix->size()));
}

Variable* Variables::FindCanonical(std::string_view canonicalName) {
    auto it = variables_.find(canonicalName);
    return it == variables_.end() ? nullptr : &it->second;
}

const std::string* Variables::PrefixOf(std::string_view hostName) const {
    for (const auto& p : prefixes_)
        if (hostName.substr(0, p.size()) == p) return &p;
    return nullptr;
}

Variable* Variables::Find(std::string_view hostName) {
    return HasPrefix(hostName) ? FindCanonical(Canonical(hostName)) : FindCanonical(hostName);
}

Variable* Variables::FindPrefixed(std::string_view bareName) {
    if (!prefixes_.empty())
        if (Variable* v = Find(prefixes_.front() + std::string(bareName))) return v;
    return Find(bareName);
}

std::string Variables::PrefixedStoreName(std::string_view bareName) {
    if (prefixes_.empty()) return std::string(bareName);
    std::string prefixed = prefixes_.front() + std::string(bareName);
    if (Find(prefixed) == nullptr && Find(bareName) != nullptr) return std::string(bareName);
    return prefixed;
}

std::vector<tb::Handle> Variables::HandlesOf(const ValueRecord& record) const {
    std::vector<tb::Handle> handles;
    const std::uint8_t* r = record.data();
    auto add = [&](tb::Handle h) { if (h != tb::kNullHandle) handles.push_back(h); };
    switch (KindOf(r)) {
        case ValueKind::Text: add(abi::GetU32(r + hv::TextHandle)); break;
        case ValueKind::Picture:
        case ValueKind::Blob: add(abi::GetU32(r + hv::DataHandle)); break;
        default:
            if (!IsArrayKind(KindOf(r))) break;
            tb::Handle data = abi::GetU32(r + hv::ArrayHandle);
            add(data);
            if (KindOf(r) == ValueKind::TextArray && tb::IsValidHandle(data)) {
                tb::HandleLock lock(data);
                ArrayElements elements(ValueKind::TextArray, lock.data(), tb::GetHandleSize(data), realIs10Bytes_);
                std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, abi::Get32(r + hv::ArrayCount))),
                                                         elements.capacity() ? elements.capacity() - 1 : 0);
                for (std::size_t i = 0; i <= last && i < elements.capacity(); ++i) add(elements.textHandle(i));
            }
            break;
    }
    return handles;
}

void Variables::Replace(Variable& variable, RecordBytes record) {
    std::vector<tb::Handle> before = HandlesOf(variable.record);
    std::memmove(variable.record.data(), record.data(), record.size());
    std::uint8_t* r = variable.record.data();
    if (KindOf(r) == ValueKind::String) {
        int max = std::clamp<int>(abi::Get16(r + hv::StringMax), 1, 255);
        abi::Put16(r + hv::StringMax, max);
        r[hv::StringText] = static_cast<std::uint8_t>(std::min<int>(r[hv::StringText], max));
    }
    if (KindOf(r) == ValueKind::PictureArray)
        variable.pictures.resize(static_cast<std::size_t>(std::max(0, ArrayCount(variable))));
    else
        variable.pictures.clear();
    if (before.empty()) return;
    std::vector<tb::Handle> after = HandlesOf(variable.record);
    for (tb::Handle h : before)
        if (std::find(after.begin(), after.end(), h) == after.end()) tb::DisposeHandle(h);
}

Variable& Variables::Store(std::string_view hostName, RecordBytes record) {
    std::string canonical;  // built only for a prefixed name
    std::string_view name = hostName;
    if (HasPrefix(hostName)) name = canonical = Canonical(hostName);
    auto it = variables_.find(name);
    if (it == variables_.end()) it = variables_.emplace(std::string(name), Variable{}).first;
    Replace(it->second, record);
    return it->second;
}

bool Variables::Declare(std::string_view hostName, ValueKind kind, int size, std::string& error) {
    if (hostName.empty() || hostName.size() > 255 || hostName[0] == '[') {
        error = "a variable name has 1 to 255 characters and does not begin with '['";
        return false;
    }
    ValueRecord record{};
    std::uint8_t* r = record.data();
    SetKind(r, kind);
    switch (kind) {
        case ValueKind::Real:
        case ValueKind::Date:
        case ValueKind::Boolean:
        case ValueKind::LongInteger:
        case ValueKind::Time: break;
        case ValueKind::Text: abi::Put32(r + hv::TextHandle, tb::NewHandle(0)); break;
        case ValueKind::Picture:
        case ValueKind::Blob: abi::Put32(r + hv::DataHandle, tb::NewHandle(0)); break;
        case ValueKind::String:
            if (size < 1 || size > 255) { error = "a string variable's length is 1 to 255"; return false; }
            abi::Put16(r + hv::StringMax, size);
            break;
        default: {
            if (!IsArrayKind(kind)) { error = "not a variable kind"; return false; }
            std::size_t elementSize = 0;
            if (kind == ValueKind::StringArray) {
                if (size < 2 || size > 256) { error = "a string array's element size is 2 to 256"; return false; }
                elementSize = static_cast<std::size_t>(size);
            }
            tb::Handle data = tb::NewHandle(ArrayDataSize(kind, elementSize, 0, realIs10Bytes_));
            if (data == tb::kNullHandle) { error = "out of memory for the array"; return false; }
            if (kind == ValueKind::StringArray) {
                tb::HandleLock lock(data);
                abi::Put16(lock.data(), static_cast<std::int32_t>(elementSize));
            }
            abi::Put32(r + hv::ArrayHandle, data);
            break;
        }
    }
    Store(hostName, record);
    return true;
}

}  // namespace kivohost
