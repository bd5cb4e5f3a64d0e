// Numbers of the plug-in messages, string lists and alerts that the core and
// the client-library binding raise or read. Texts live in the host's
// resource file; the plug-in fixes only the numbers.
#pragma once

#include <cstdint>

namespace kivo {

// Plug-in messages (ReportPluginMessage).
inline constexpr int kMsgLibraryLoadFailed = 1001;
inline constexpr int kMsgUnexpectedCondition = 1003;
inline constexpr int kMsgOutOfMemory = 1006;
inline constexpr int kMsgBadLoginHandle = 1046;
inline constexpr int kMsgBadConnectionHandle = 1047;
inline constexpr int kMsgBadLinkHandle = 1048;
inline constexpr int kMsgEmptyHandle = 1049;
inline constexpr int kMsgUnknownMethod = 1066;
inline constexpr int kFirstPluginMessage = 1001;
inline constexpr int kLastPluginMessage = 1073;

// String lists of the host's resource file.
inline constexpr std::int16_t kStrPluginMessages = 13264;  // item = number - 1000
inline constexpr std::int16_t kStrSeverityNames = 13265;   // item = severity
inline constexpr std::int16_t kStrVariablePrefix = 13268;  // item 1: VariablePrefix1
inline constexpr std::int16_t kStrLibraryFiles = 13269;    // items 1..5: client library files
inline constexpr std::int16_t kStrHostLabels = 104;        // item 39: VariablePrefix2
inline constexpr std::int16_t kItemVariablePrefix1 = 1;
inline constexpr std::int16_t kItemVariablePrefix2 = 39;
inline constexpr int kMaxSeverityName = 12;

// Alerts.
inline constexpr std::int16_t kAlertDbError = 13267;
inline constexpr std::int16_t kAlertServerMessage = 13268;

}  // namespace kivo
