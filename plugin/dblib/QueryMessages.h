// Numbers of the plug-in messages and alerts raised by the query path
// (logins, connections, batches, row fetch and array fetch). Messages go
// through ReportPluginMessage; alerts are shown directly.
#pragma once

namespace kivo::query {

// Messages (ReportPluginMessage).
inline constexpr int kMsgServerNameTooLong = 1002;
inline constexpr int kMsgEmptyCommandText = 1004;
inline constexpr int kMsgNoMemoryForRecord = 1006;
inline constexpr int kMsgNoSuchHostObject = 1060;
inline constexpr int kMsgUnknownOption = 1063;
inline constexpr int kMsgOptionNotNumeric = 1064;
inline constexpr int kMsgDateStyleOutOfRange = 1067;
inline constexpr int kMsgBadDateOrder = 1071;
inline constexpr int kMsgTypeProcedureFailed = 1073;

// Alerts (shown to the user).
inline constexpr int kAlertNoMemoryForArray = 1010;
inline constexpr int kAlertNoMemoryWhileStoring = 1011;
inline constexpr int kAlertHostRefusedArray = 1012;
inline constexpr int kAlertNotAnArrayTarget = 1055;

// DB-Library error raised by the plug-in itself when a bound column does not exist.
inline constexpr int kErrColumnOutOfRange = 20032;

}  // namespace kivo::query
