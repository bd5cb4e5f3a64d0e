// The client library's interfaces file below SYBASE: its path, and the
// server names of its section headers, for command 121 (the path), command
// 122 (names into a string array) and the login dialog's server menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolbox/Menus.h"

namespace kivo {

struct PluginContext;
class CommandCall;

inline constexpr int kMsgNoInterfacesFile = 1038;
inline constexpr int kMsgInterfacesFileUnreadable = 1039;

// Path limits: the path is built only when it is shorter than these.
inline constexpr std::size_t kCommandPathLimit = 255;  // command 121
inline constexpr std::size_t kReaderPathLimit = 256;   // the server-name readers

// $SYBASE followed by "/INI/SQL.INI"; empty when SYBASE is unset or empty
// or the path is not shorter than `limit` characters.
std::string InterfacesFilePath(std::size_t limit);

// The server name in one read of the file (at most 256 bytes ending with a
// carriage return and line feed): the last two characters and then trailing
// blanks and tabs dropped, a line starting with "[" gives the text between
// it and the line's last character. nullopt for other lines and empty names.
std::optional<std::string> ServerNameOfLine(std::string_view read);

// How a reading of the server names ended.
enum class ServerListEnd { EndOfFile, NoPath, OpenFailed, ReadFailed };
struct ServerListResult {
    ServerListEnd end;
    std::int16_t error;  // the file system's code; -43 (file not found) for NoPath
};

// Reads the interfaces file line by line and hands every server name to
// `take`, in file order. When there is no INI/SQL.INI, the servers of
// $SYBASE/interfaces and FreeTDS's configuration files are handed over
// instead (ServerSources.h); the reading ends as without the file only when
// none of those names a server. No messages: the callers report as they must.
ServerListResult ReadServerNames(const std::function<void(std::string_view name)>& take);

// The file part of FillServerMenu: every server name to `appendItem`;
// 0 at the end of the file, else the file system's error code, after
// message 1038 (no path or the file cannot be opened) or 1039 (a read
// failed before the end). The menu check (-109) is the caller's.
std::int16_t FillServerNames(PluginContext& context, const std::function<void(std::string_view name)>& appendItem);

// FillServerMenu: appends every server name to `menu` (an item of one blank
// whose text is then set to the name, so no character acts as a menu
// control character). 0 at the end of the file, -109 without a menu,
// memFullErr after message 1006 when a name could not be added (the menu
// then lacks it, and holds no blank item in its place), else the code of
// FillServerNames.
inline constexpr std::int16_t kNoMenuHandle = -109;
std::int16_t FillServerMenu(PluginContext& context, tb::MenuHandle menu);

void InterfacesFileCommand(CommandCall& call);  // 121
void ListServersCommand(CommandCall& call);     // 122

}  // namespace kivo
