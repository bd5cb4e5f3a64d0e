// The plug-in's settings file: a resource file in the folder the host names
// (HostGetFolderRef), created on first use. The login dialog keeps its
// remembered server and user name in it, the debug window its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/Resources.h"

namespace kivo {

struct PluginContext;

inline constexpr std::int16_t kStrGeneralTexts = 13260;
// Items of list 13260 naming the settings file, by host version.
inline constexpr std::int16_t kSettingsNameItem = 29;         // HostVersion 0x0600 and later
inline constexpr std::int16_t kSettingsNameItemBefore6 = 28;  // earlier hosts
inline constexpr std::int16_t kSettingsNameHostVersion = 0x0600;
inline constexpr tb::ResType kSettingTextType = tb::FourCC("STR ");

// The settings file's name for this host (item 29 or 28 of list 13260).
std::string SettingsFileName(const PluginContext& context);

// Opens the settings file for reading and writing, creating it when it does
// not exist, and makes it the current resource file. kNoResFile when the
// host names no folder or the file can be neither opened nor created; then
// nothing is created anywhere. The default folder is left as it was.
tb::RefNum OpenSettingsFile(PluginContext& context);

// Text resources of the open, current settings file (length-prefixed, at
// most 255 characters). SaveSettingText leaves writing to the caller;
// RemoveSettingText writes the file's changes at once.
void SaveSettingText(std::int16_t id, std::string_view text);
void RemoveSettingText(std::int16_t id);
// The text of resource `id` of the current file only; nullopt when absent.
std::optional<std::string> SettingText(std::int16_t id);

// Owner of an open settings file: closes it at the end of its scope (which
// writes what changed and makes the previously current file current again).
class SettingsFile {
public:
    explicit SettingsFile(PluginContext& context) : ref_(OpenSettingsFile(context)) {}
    ~SettingsFile() { Close(); }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    bool isOpen() const { return ref_ != tb::kNoResFile; }
    // Writes the changes now (the resource manager's update of the file).
    void Write() const {
        if (isOpen()) tb::UpdateResFile(ref_);
    }
    void Close() {
        if (isOpen()) tb::CloseResFile(ref_);
        ref_ = tb::kNoResFile;
    }

private:
    tb::RefNum ref_;
};

}  // namespace kivo
