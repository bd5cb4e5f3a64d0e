// The chain of open resource files and the resource calls on it. Each open
// file is held in memory; changes are written back (atomically) by
// UpdateResFile and CloseResFile.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include "AtomicFile.h"
#include "ResourceFormat.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"

namespace tb {
namespace {

struct LoadedResource {
    detail::ResourceEntry entry;
    Handle handle = kNullHandle;  // made on first load, owned by the map
};

struct OpenResFileRec {
    RefNum ref = kNoResFile;
    std::string path;
    Permission perm = Permission::Read;
    std::vector<LoadedResource> resources;
    bool dirty = false;
    RefNum currentBefore = kNoResFile;  // current when this file was opened
};

struct ResourceChain {
    std::mutex mutex;
    std::vector<OpenResFileRec> files;  // most recently opened first
    // Written under the mutex, read without it (and without the chain, so
    // that reading it costs a load: every host call reads it twice).
    static inline std::atomic<RefNum> current{kNoResFile};
    RefNum nextRef = 1;
};

ResourceChain& TheChain() {
    static ResourceChain chain;
    return chain;
}

std::atomic<std::int16_t> gResError{noErr};
void SetResError(std::int16_t err) { gResError.store(err, std::memory_order_relaxed); }

std::vector<OpenResFileRec>::iterator FindFile(ResourceChain& chain, RefNum ref) {
    return std::find_if(chain.files.begin(), chain.files.end(),
                        [ref](const OpenResFileRec& f) { return f.ref == ref; });
}

LoadedResource* FindResource(OpenResFileRec& file, ResType type, std::int16_t id) {
    for (LoadedResource& r : file.resources) {
        if (r.entry.type == type && r.entry.id == id) return &r;
    }
    return nullptr;
}

// The map's handle for a resource, made (again) when it has none.
Handle ResourceHandle(LoadedResource& r) {
    if (!IsValidHandle(r.handle)) r.handle = NewHandleFromBytes(r.entry.data.data(), r.entry.data.size());
    return r.handle;
}

void DropHandle(LoadedResource& r) {
    if (r.handle != kNullHandle) DisposeHandle(r.handle);
    r.handle = kNullHandle;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    *bytes = std::move(buffer).str();
    return true;
}

std::int16_t WriteResFile(const OpenResFileRec& file) {
    std::vector<detail::ResourceEntry> entries;
    entries.reserve(file.resources.size());
    for (const LoadedResource& r : file.resources) entries.push_back(r.entry);
    return detail::WriteFileAtomically(file.path, detail::SerializeResources(entries));
}

// The current file open for writing, with ResError set when there is none.
OpenResFileRec* WritableCurrent(ResourceChain& chain) {
    auto it = FindFile(chain, chain.current);
    if (it == chain.files.end()) {
        SetResError(resFNotFound);
        return nullptr;
    }
    if (it->perm != Permission::ReadWrite) {
        SetResError(wrPermErr);
        return nullptr;
    }
    return &*it;
}

Handle Lookup(bool wholeChain, ResType type, std::int16_t id) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    auto it = FindFile(chain, chain.current);
    for (; it != chain.files.end(); ++it) {
        if (LoadedResource* r = FindResource(*it, type, id)) {
            const Handle h = ResourceHandle(*r);
            SetResError(h == kNullHandle ? memFullErr : noErr);
            return h;
        }
        if (!wholeChain) break;
    }
    SetResError(resNotFound);
    return kNullHandle;
}

}  // namespace

bool CreateResFile(const std::string& name) {
    const std::string path = ResolvePath(name);
    std::string existing;
    if (ReadWholeFile(path, &existing)) {
        SetResError(dupFNErr);
        return false;
    }
    const std::int16_t err = detail::WriteFileAtomically(path, detail::SerializeResources({}));
    SetResError(err);
    return err == noErr;
}

RefNum OpenResFile(const std::string& name, Permission perm) {
    const std::string path = std::filesystem::path(ResolvePath(name)).lexically_normal().string();
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    for (OpenResFileRec& f : chain.files) {
        if (f.path == path) {  // already open: the same file again
            if (perm == Permission::ReadWrite) f.perm = Permission::ReadWrite;
            chain.current = f.ref;
            SetResError(noErr);
            return f.ref;
        }
    }
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) {
        SetResError(fnfErr);
        return kNoResFile;
    }
    auto entries = detail::ParseResources(bytes);
    if (!entries) {
        SetResError(mapReadErr);
        return kNoResFile;
    }
    OpenResFileRec file;
    file.ref = chain.nextRef;
    chain.nextRef = chain.nextRef == INT16_MAX ? 1 : static_cast<RefNum>(chain.nextRef + 1);
    file.path = path;
    file.perm = perm;
    file.currentBefore = chain.current;
    for (auto& e : *entries) file.resources.push_back({std::move(e), kNullHandle});
    chain.files.insert(chain.files.begin(), std::move(file));
    chain.current = chain.files.front().ref;
    SetResError(noErr);
    return chain.current;
}

void CloseResFile(RefNum ref) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    auto it = FindFile(chain, ref);
    if (it == chain.files.end()) {
        SetResError(resFNotFound);
        return;
    }
    std::int16_t err = noErr;
    if (it->dirty && it->perm == Permission::ReadWrite) err = WriteResFile(*it);
    for (LoadedResource& r : it->resources) DropHandle(r);
    const RefNum before = it->currentBefore;
    chain.files.erase(it);
    if (chain.current == ref) {
        // The file that was current before this one was opened, or else the head of the chain.
        if (FindFile(chain, before) != chain.files.end()) chain.current = before;
        else chain.current = chain.files.empty() ? kNoResFile : chain.files.front().ref;
    }
    SetResError(err);
}

RefNum CurResFile() { return ResourceChain::current.load(); }

void UseResFile(RefNum ref) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    if (FindFile(chain, ref) == chain.files.end()) {
        SetResError(resFNotFound);
        return;
    }
    chain.current = ref;
    SetResError(noErr);
}

std::int16_t ResError() { return gResError.load(std::memory_order_relaxed); }

Handle GetResource(ResType type, std::int16_t id) { return Lookup(true, type, id); }
Handle Get1Resource(ResType type, std::int16_t id) { return Lookup(false, type, id); }

std::string GetIndString(std::int16_t id, std::int16_t index) {
    const Handle h = GetResource(kStringListType, id);
    if (h == kNullHandle || index < 1) return {};
    HandleLock lock(h);
    const std::uint8_t* p = lock.data();
    const std::size_t size = GetHandleSize(h);
    constexpr std::size_t kCountSize = 2;
    if (p == nullptr || size < kCountSize) return {};
    const auto count = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    if (index > count) return {};
    std::size_t pos = kCountSize;
    for (std::int16_t i = 1; pos < size; ++i) {
        const std::size_t length = p[pos];
        if (pos + 1 + length > size) return {};
        if (i == index) return std::string(reinterpret_cast<const char*>(p + pos + 1), length);
        pos += 1 + length;
    }
    return {};
}

std::int16_t CountIndStrings(std::int16_t id) {
    const Handle h = GetResource(kStringListType, id);
    if (h == kNullHandle || GetHandleSize(h) < 2) return 0;
    HandleLock lock(h);
    const std::uint8_t* p = lock.data();
    return p == nullptr ? 0 : static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

void GetIndString(std::uint8_t* str255, std::int16_t id, std::int16_t index) {
    if (str255 == nullptr) return;
    const std::string text = GetIndString(id, index);
    str255[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(str255 + 1, text.data(), text.size());
}

// Adding a resource that the current file already has replaces it.
void AddResource(ResType type, std::int16_t id, const void* bytes, std::size_t size, std::string_view name) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    OpenResFileRec* file = WritableCurrent(chain);
    if (file == nullptr) return;
    std::string data(static_cast<const char*>(bytes), bytes == nullptr ? 0 : size);
    std::string resName(name.substr(0, detail::kMaxResNameLength));
    if (LoadedResource* r = FindResource(*file, type, id)) {
        DropHandle(*r);
        r->entry.data = std::move(data);
        r->entry.name = std::move(resName);
    } else {
        file->resources.push_back({{type, id, std::move(resName), std::move(data)}, kNullHandle});
    }
    file->dirty = true;
    SetResError(noErr);
}

void ChangeResource(ResType type, std::int16_t id, const void* bytes, std::size_t size) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    OpenResFileRec* file = WritableCurrent(chain);
    if (file == nullptr) return;
    LoadedResource* r = FindResource(*file, type, id);
    if (r == nullptr) {
        SetResError(resNotFound);
        return;
    }
    DropHandle(*r);
    r->entry.data.assign(static_cast<const char*>(bytes), bytes == nullptr ? 0 : size);
    file->dirty = true;
    SetResError(noErr);
}

void RemoveResource(ResType type, std::int16_t id) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    OpenResFileRec* file = WritableCurrent(chain);
    if (file == nullptr) return;
    auto it = std::find_if(file->resources.begin(), file->resources.end(), [&](const LoadedResource& r) {
        return r.entry.type == type && r.entry.id == id;
    });
    if (it == file->resources.end()) {
        SetResError(resNotFound);
        return;
    }
    DropHandle(*it);
    file->resources.erase(it);
    file->dirty = true;
    SetResError(noErr);
}

void UpdateResFile(RefNum ref) {
    ResourceChain& chain = TheChain();
    std::lock_guard lock(chain.mutex);
    auto it = FindFile(chain, ref);
    if (it == chain.files.end()) {
        SetResError(resFNotFound);
        return;
    }
    std::int16_t err = noErr;
    if (it->dirty && it->perm == Permission::ReadWrite) {
        err = WriteResFile(*it);
        if (err == noErr) it->dirty = false;
    }
    SetResError(err);
}

std::string BuildStringList(const std::string* items, std::size_t count) {
    std::string out;
    out += static_cast<char>(count & 0xFF);
    out += static_cast<char>((count >> 8) & 0xFF);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::min<std::size_t>(items[i].size(), 255);
        out += static_cast<char>(length);
        out.append(items[i], 0, length);
    }
    return out;
}

}  // namespace tb
