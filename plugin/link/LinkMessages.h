// Numbers of the plug-in messages a table link raises. Texts live in the
// host's resource file; every one is reported with severity 12 unless its
// caller says otherwise. Messages shared with other parts (1005 for a name
// that cannot be used, 1047, 1060) keep their numbers where they are declared.
#pragma once

namespace kivo::link {

inline constexpr int kMsgUnwritableType = 1007;        // a column type outside the writable classes
inline constexpr int kMsgPictureArray = 1008;           // command 73: bound variable of kind 19
inline constexpr int kMsgTimestampQueryFailed = 1017;
inline constexpr int kMsgTimestampNotAdded = 1018;
inline constexpr int kMsgIndexProcedureFailed = 1019;
inline constexpr int kMsgNoUniqueIndex = 1020;          // the link is created read-only
inline constexpr int kMsgSecondHostTable = 1021;
inline constexpr int kMsgNoReadConnection = 1022;
inline constexpr int kMsgNoBindings = 1023;
inline constexpr int kMsgRowMemoryShort = 1024;
inline constexpr int kMsgVariableKind23 = 1025;
inline constexpr int kMsgOpaqueArray = 1026;
inline constexpr int kMsgVariableKind13 = 1027;
inline constexpr int kMsgSimpleVariableBound = 1028;
inline constexpr int kMsgWriteConnectionFailed = 1029;
inline constexpr int kMsgWriteDatabaseFailed = 1030;
inline constexpr int kMsgNotUpdatable = 1031;
inline constexpr int kMsgNoRememberedRow = 1032;
inline constexpr int kMsgArrayNeedsRowIndex = 1033;
inline constexpr int kMsgWhereMemoryShort = 1037;
inline constexpr int kMsgCommitOnFreeFailed = 1050;
inline constexpr int kMsgDeleteConflict = 1051;
inline constexpr int kMsgDeleteManyRows = 1052;
inline constexpr int kMsgUpdateConflict = 1053;
inline constexpr int kMsgUpdateManyRows = 1054;
inline constexpr int kMsgOtherDatabase = 1057;
inline constexpr int kMsgUnbindableType = 1069;
inline constexpr int kMsgOtherTablePrefix = 1072;

}  // namespace kivo::link
