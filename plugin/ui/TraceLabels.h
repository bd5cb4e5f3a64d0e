// Item numbers of the trace's labels (string list 13267 of the host's
// resource file), the one table of them, and the command names' list.
// The texts are the resource file's; the numbers are fixed here.
#pragma once

#include <cstdint>

namespace kivo {

inline constexpr std::int16_t kTraceLabelList = 13267;
inline constexpr std::int16_t kCommandNameList = 13256;

namespace label {
inline constexpr std::int16_t kFalse = 1;
inline constexpr std::int16_t kTrue = 2;
inline constexpr std::int16_t kHandle = 3;             // a login record or a connection
inline constexpr std::int16_t kConnectionWord = 4;
inline constexpr std::int16_t kLoginWord = 5;          // also the leading label of a login line
inline constexpr std::int16_t kBusy = 6;
inline constexpr std::int16_t kAvailable = 7;
inline constexpr std::int16_t kDatabase = 10;
inline constexpr std::int16_t kTable = 11;
inline constexpr std::int16_t kUpdatable = 12;
inline constexpr std::int16_t kUseTransactions = 13;
inline constexpr std::int16_t kConnection = 14;
inline constexpr std::int16_t kResult = 15;
inline constexpr std::int16_t kCommandText = 19;
inline constexpr std::int16_t kColumnName = 20;
inline constexpr std::int16_t kTarget = 21;
inline constexpr std::int16_t kOptionNumber = 22;
inline constexpr std::int16_t kOptionParameter = 23;
inline constexpr std::int16_t kNumber = 24;
inline constexpr std::int16_t kMessageNumber = 25;
inline constexpr std::int16_t kState = 26;
inline constexpr std::int16_t kSeverity = 27;
inline constexpr std::int16_t kText = 28;
inline constexpr std::int16_t kErrorNumber = 29;
inline constexpr std::int16_t kSystemError = 30;
inline constexpr std::int16_t kLink = 31;
inline constexpr std::int16_t kRowOrElement = 33;
inline constexpr std::int16_t kCloseFlag = 34;
inline constexpr std::int16_t kWhereClause = 35;
inline constexpr std::int16_t kExtraTables = 36;
inline constexpr std::int16_t kSavePoint = 37;
inline constexpr std::int16_t kDocument = 38;
inline constexpr std::int16_t kServerMessage = 39;
inline constexpr std::int16_t kClientError = 40;
inline constexpr std::int16_t kExportResultBase = 42;  // 42 - result of command 84 (1 to -4)
inline constexpr std::int16_t kInvalidHandle = 47;
inline constexpr std::int16_t kStatusBase = 48;        // 48 + status of command 91 (-1 to 1)
inline constexpr std::int16_t kLinkReadingRows = 52;
inline constexpr std::int16_t kLinkOpeningWrite = 53;
inline constexpr std::int16_t kTargetArray = 54;
inline constexpr std::int16_t kVariableKindBase = 55;  // 55 + kind of a host variable
inline constexpr std::int16_t kFieldTable = 80;
inline constexpr std::int16_t kFieldField = 81;
inline constexpr std::int16_t kHostTableNumber = 82;
inline constexpr std::int16_t kSeconds = 83;
inline constexpr std::int16_t kComputeId = 84;
inline constexpr std::int16_t kTypeToken = 85;
inline constexpr std::int16_t kCount = 86;
inline constexpr std::int16_t kTextPointer = 87;
inline constexpr std::int16_t kTimestamp = 88;
inline constexpr std::int16_t kLogFlag = 89;
inline constexpr std::int16_t kSize = 90;
inline constexpr std::int16_t kTableNumber = 91;
inline constexpr std::int16_t kTableName = 92;
inline constexpr std::int16_t kOptionBase = 93;        // leading label of an option line; 93 + o names option o
inline constexpr std::int16_t kOptionValue = 98;
inline constexpr std::int16_t kNote = 99;              // the text of command 29
inline constexpr std::int16_t kCompactFlag = 100;
inline constexpr std::int16_t kProcedure = 101;
inline constexpr std::int16_t kProcedureOptions = 102;
inline constexpr std::int16_t kParameterName = 103;
inline constexpr std::int16_t kParameterStatus = 104;
inline constexpr std::int16_t kReturnNumber = 105;
inline constexpr std::int16_t kServerType = 106;
inline constexpr std::int16_t kStatusNumber = 108;
inline constexpr std::int16_t kRowLimit = 109;
inline constexpr std::int16_t kNoRowLimit = 110;
inline constexpr std::int16_t kBatch = 111;
inline constexpr std::int16_t kLast = kBatch;
}  // namespace label

}  // namespace kivo
