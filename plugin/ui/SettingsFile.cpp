// Finding, opening and creating the settings file, and its text resources.
#include "plugin/ui/SettingsFile.h"

#include <algorithm>

#include "plugin/core/PluginContext.h"
#include "plugin/host/CallHost.h"
#include "toolbox/Files.h"
#include "toolbox/Memory.h"

namespace kivo {

namespace {

constexpr std::size_t kMaxSettingText = 255;

// The folder of HostGetFolderRef; empty when the host reports an error or
// names no folder the toolbox knows.
std::string HostSettingsFolder(const PluginContext& context) {
    HostBlock block;
    CallHost(context, abi::HostService::GetFolderRef, block);
    if (block.error() != 0) return {};
    return tb::FolderPathOfRef(abi::Get16(block.data() + abi::hb::Result));
}

// The length-prefixed form of `text`, cut to 255 characters.
std::string LengthPrefixed(std::string_view text) {
    const std::size_t length = std::min(text.size(), kMaxSettingText);
    std::string bytes(1, static_cast<char>(length));
    bytes.append(text.substr(0, length));
    return bytes;
}

// The bytes of resource `id` of the current file, or nullopt.
std::optional<std::string> CurrentFileBytes(std::int16_t id) {
    const tb::Handle h = tb::Get1Resource(kSettingTextType, id);
    if (h == tb::kNullHandle) return std::nullopt;
    tb::HandleLock lock(h);
    const auto* bytes = reinterpret_cast<const char*>(lock.data());
    return bytes == nullptr ? std::string() : std::string(bytes, tb::GetHandleSize(h));
}

}  // namespace

std::string SettingsFileName(const PluginContext& context) {
    const std::int16_t item =
        context.hostVersion >= kSettingsNameHostVersion ? kSettingsNameItem : kSettingsNameItemBefore6;
    return tb::GetIndString(kStrGeneralTexts, item);
}

tb::RefNum OpenSettingsFile(PluginContext& context) {
    const std::string folder = HostSettingsFolder(context);            // 1
    if (folder.empty()) return tb::kNoResFile;
    const std::string savedFolder = tb::DefaultFolder();               // 2
    tb::SetDefaultFolder(folder);
    const std::string name = SettingsFileName(context);                // 3
    tb::RefNum file = tb::kNoResFile;
    if (!name.empty()) {
        file = tb::OpenResFile(name, tb::Permission::ReadWrite);       // 4
        if (file == tb::kNoResFile && tb::CreateResFile(name))         // 5
            file = tb::OpenResFile(name, tb::Permission::ReadWrite);
    }
    tb::SetDefaultFolder(savedFolder);                                 // 6
    return file;                                                       // 7
}

void SaveSettingText(std::int16_t id, std::string_view text) {
    const std::string bytes = LengthPrefixed(text);
    if (const std::optional<std::string> existing = CurrentFileBytes(id)) {
        if (existing->size() == bytes.size()) {                        // 1
            if (*existing != bytes) tb::ChangeResource(kSettingTextType, id, bytes.data(), bytes.size());
            return;
        }
        tb::RemoveResource(kSettingTextType, id);                      // 2
    }
    tb::AddResource(kSettingTextType, id, bytes.data(), bytes.size()); // 3
}

void RemoveSettingText(std::int16_t id) {
    if (!CurrentFileBytes(id)) return;
    tb::RemoveResource(kSettingTextType, id);
    tb::UpdateResFile(tb::CurResFile());
}

std::optional<std::string> SettingText(std::int16_t id) {
    std::optional<std::string> bytes = CurrentFileBytes(id);
    if (!bytes) return std::nullopt;
    if (bytes->empty()) return std::string();
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>((*bytes)[0]), bytes->size() - 1);
    return bytes->substr(1, length);
}

}  // namespace kivo
