// Every number of the TDS 5.0 wire format that tdslite reads or writes:
// packet types and header fields, token bytes, DONE and ENVCHANGE codes,
// login record offsets, capability bits, wire-only data types. One table per
// fact; encoders and parsers name these and never a bare byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tdslite::protocol {

// ---- packets ---------------------------------------------------------------

enum class PacketType : std::uint8_t {
    Query = 0x01,        // language packet: the payload is the batch's text (jTDS, FreeTDS ODBC)
    Login = 0x02,        // TDS 4.2/5.0 login record
    Rpc = 0x03,          // TDS 7 RPC (not accepted)
    Reply = 0x04,        // everything the server sends
    Attention = 0x06,    // cancel
    Bulk = 0x07,         // bulk data: writetext
    Normal = 0x0F,       // TDS 5.0 token stream (LANGUAGE, DBRPC, LOGOUT...)
    Tds7Login = 0x10,    // TDS 7 login (not accepted)
    PreLogin = 0x12,     // TDS 7 probe: closing the connection makes FreeTDS fall back to 5.0
};

inline constexpr std::size_t kPacketHeaderSize = 8;
inline constexpr std::uint8_t kPacketStatusLast = 0x01;   // last packet of a message
inline constexpr std::size_t kMinPacketSize = 512;
inline constexpr std::size_t kMaxPacketSize = 65535;       // the length field is 16 bits

// ---- tokens ----------------------------------------------------------------

enum class Token : std::uint8_t {
    ParamFmt2 = 0x20,
    Language = 0x21,
    RowFmt2 = 0x61,
    Msg = 0x65,
    Logout = 0x71,
    ReturnStatus = 0x79,
    AltName = 0xA7,
    AltFmt = 0xA8,
    OrderBy = 0xA9,
    LoginAck = 0xAD,
    Row = 0xD1,
    AltRow = 0xD3,
    Params = 0xD7,
    Capability = 0xE2,
    EnvChange = 0xE3,
    Eed = 0xE5,
    DbRpc = 0xE6,
    Dynamic = 0xE7,
    ParamFmt = 0xEC,
    RowFmt = 0xEE,
    Option = 0xA6,
    Done = 0xFD,
    DoneProc = 0xFE,
    DoneInProc = 0xFF,
};

// The DONE tokens' status bits are DoneStatus in Engine.h (the engine sets them).

// ENVCHANGE types.
enum class EnvChangeType : std::uint8_t {
    Database = 1,
    Language = 2,
    Charset = 3,
    PacketSize = 4,
};

// LOGINACK status byte.
enum class LoginAckStatus : std::uint8_t {
    Succeeded = 5,
    Failed = 6,
    Negotiate = 7,
};

// LOGINACK's TDS version and the product version the server reports. The
// product version must stay below 12.5.1 (FreeTDS then quotes identifiers in
// `use` only when needed) and must not have the high bit (that means Microsoft).
inline constexpr std::uint8_t kTdsVersion50[4] = {5, 0, 0, 0};
inline constexpr std::uint8_t kProductVersion[4] = {12, 5, 0, 0};
inline constexpr char kProductName[] = "SQL Server";

// EED status byte: more extended data follows (unused here) / none.
inline constexpr std::uint8_t kEedNoExtendedData = 0;
inline constexpr char kSqlStateUnknown[] = "ZZZZZ";

// Column status bits of ROWFMT (one byte) and ROWFMT2 (four bytes).
enum ColumnStatus : std::uint32_t {
    kColumnHidden = 0x01,
    kColumnKey = 0x02,
    kColumnTimestamp = 0x04,
    kColumnUpdatable = 0x10,
    kColumnNullable = 0x20,
    kColumnIdentity = 0x40,
};

// PARAMFMT status bits.
enum ParamStatus : std::uint8_t {
    kParamOutput = 0x01,
    kParamNullable = 0x20,
};

// The LANGUAGE token's status byte.
inline constexpr std::uint8_t kLanguageHasParams = 0x01;

// DBRPC option bits.
inline constexpr std::uint16_t kRpcHasParams = 0x02;

// A text or image value carries a text pointer of this size and a timestamp.
inline constexpr std::uint8_t kTextPointerSize = 16;
inline constexpr std::size_t kTextTimestampSize = 8;

// ---- data types on the wire that Engine.h's SybType does not name ---------

inline constexpr std::uint8_t kWireBitN = 104;        // nullable bit (FreeTDS reads it in TDS 5.0)
inline constexpr std::uint8_t kWireLongBinary = 0xE1; // SYBLONGBINARY (4-byte length)
inline constexpr std::uint8_t kWireLongChar = 0xAF;   // SYBLONGCHAR (4-byte length)
inline constexpr std::uint8_t kWireInt8 = 191;        // SYB5INT8
inline constexpr std::uint8_t kWireBlob = 36;         // BLOB: text or image parameters in chunks
inline constexpr std::uint8_t kBlobTypeText = 3;      // a BLOB's type byte: characters (else binary)
inline constexpr std::uint32_t kBlobChunkMore = 0x80000000u;  // a chunk length's flag: more follow

// ---- the login record (TDS 5.0, 568 bytes before the CAPABILITY token) -----

namespace login {
inline constexpr std::size_t kNameLength = 30;        // TDS_MAXNAME: 30 bytes + length byte
inline constexpr std::size_t kHostName = 0;
inline constexpr std::size_t kUserName = 31;
inline constexpr std::size_t kPassword = 62;
inline constexpr std::size_t kHostProcess = 93;
inline constexpr std::size_t kByteOrderFlags = 124;   // lint2, lint4, lchar, lflt, ldate, lusedb
inline constexpr std::size_t kInt2Order = 124;
inline constexpr std::size_t kInt4Order = 125;
inline constexpr std::size_t kCharSet = 126;
inline constexpr std::size_t kFloatOrder = 127;
inline constexpr std::size_t kDateOrder = 128;
inline constexpr std::size_t kUseDb = 129;
inline constexpr std::size_t kBulkCopyFlag = 130;
inline constexpr std::size_t kAppName = 140;
inline constexpr std::size_t kServerName = 171;
inline constexpr std::size_t kRemotePassword = 202;   // 255 bytes + length byte
inline constexpr std::size_t kRemotePasswordLength = 255;
inline constexpr std::size_t kProtocolVersion = 458;  // 4 bytes
inline constexpr std::size_t kProgramName = 462;      // 10 bytes + length byte
inline constexpr std::size_t kProgramNameLength = 10;
inline constexpr std::size_t kProgramVersion = 473;   // 4 bytes
inline constexpr std::size_t kNoShort = 477;
inline constexpr std::size_t kFloat4Order = 478;
inline constexpr std::size_t kDate4Order = 479;
inline constexpr std::size_t kLanguage = 480;
inline constexpr std::size_t kSetLanguage = 511;
inline constexpr std::size_t kSecurityLogin = 514;
inline constexpr std::size_t kCharsetName = 525;
inline constexpr std::size_t kCharsetFlag = 556;
inline constexpr std::size_t kPacketSize = 557;       // 6 bytes + length byte, decimal text
inline constexpr std::size_t kPacketSizeLength = 6;
inline constexpr std::size_t kRecordSize = 568;

// Byte-order flag values.
inline constexpr std::uint8_t kInt2Big = 2, kInt2Little = 3;
inline constexpr std::uint8_t kInt4Big = 0, kInt4Little = 1;
inline constexpr std::uint8_t kFloatIeeeBig = 4, kFloatIeeeLittle = 10;
inline constexpr std::uint8_t kDateBig = 8, kDateLittle = 9;
}  // namespace login

// ---- capabilities ----------------------------------------------------------

// The CAPABILITY token holds two bit masks: what the client may request
// (type 1) and which responses it does not want (type 2). Bit n lives in
// byte (length - 1 - n / 8), bit (n % 8).
inline constexpr std::uint8_t kCapabilityRequest = 1;
inline constexpr std::uint8_t kCapabilityResponse = 2;
inline constexpr std::size_t kCapabilityMaskSize = 14;

enum class RequestCapability : std::uint8_t {
    Language = 1,
    Rpc = 2,
    MultiStatement = 4,
    Dynamic = 7,             // DYNAMIC: prepared statements
    Param = 9,
    DataInt1 = 10,
    DataInt2 = 11,
    DataInt4 = 12,
    DataBit = 13,
    DataChar = 14,
    DataVarChar = 15,
    DataBinary = 16,
    DataVarBinary = 17,
    DataMoney8 = 18,
    DataMoney4 = 19,
    DataDate8 = 20,
    DataDate4 = 21,
    DataFloat4 = 22,
    DataFloat8 = 23,
    DataText = 25,
    DataImage = 26,
    DataLongChar = 28,       // character values beyond 255 bytes as LONGCHAR
    DataLongBinary = 29,     // binary values beyond 255 bytes as LONGBINARY
    DataIntN = 30,
    DataDateTimeN = 31,
    DataMoneyN = 32,
    ProtoText = 42,
    ProtoBulk = 43,
    DataFloatN = 49,
    DataBitN = 50,
    WideTable = 59,
    ServerPacketSize = 79,   // the server may choose the packet size (ENVCHANGE 4)
};

// The request capabilities tdslite grants; what the client asks is ANDed with
// these. The nullable bit (DataBitN) is not granted, as Sybase servers do not:
// clients then send bits as BIT, which every client reads.
inline constexpr RequestCapability kServerRequestCapabilities[] = {
    RequestCapability::Language,    RequestCapability::Rpc,         RequestCapability::MultiStatement,
    RequestCapability::Param,       RequestCapability::DataInt1,    RequestCapability::DataInt2,
    RequestCapability::DataInt4,    RequestCapability::DataBit,     RequestCapability::DataChar,
    RequestCapability::DataVarChar, RequestCapability::DataBinary,  RequestCapability::DataVarBinary,
    RequestCapability::DataMoney8,  RequestCapability::DataMoney4,  RequestCapability::DataDate8,
    RequestCapability::DataDate4,   RequestCapability::DataFloat4,  RequestCapability::DataFloat8,
    RequestCapability::DataText,    RequestCapability::DataImage,   RequestCapability::DataIntN,
    RequestCapability::DataDateTimeN, RequestCapability::DataMoneyN, RequestCapability::ProtoText,
    RequestCapability::ProtoBulk,   RequestCapability::DataFloatN,
    RequestCapability::WideTable,   RequestCapability::ServerPacketSize, RequestCapability::DataLongChar,
    RequestCapability::DataLongBinary, RequestCapability::Dynamic,
};

// ---- DYNAMIC ---------------------------------------------------------------

// What a DYNAMIC token asks (client) or acknowledges (server).
enum class DynamicType : std::uint8_t {
    Prepare = 0x01,
    Execute = 0x02,
    Deallocate = 0x04,
    ExecuteImmediate = 0x08,
    Ack = 0x20,
    DescribeInput = 0x40,
    DescribeOutput = 0x80,
};
// DYNAMIC status: PARAMFMT and PARAMS follow the token.
inline constexpr std::uint8_t kDynamicHasParams = 0x01;

// ---- OPTIONCMD ----------------------------------------------------------------

// What an OPTIONCMD asks: set an option, reset it, ask its value (LIST, which
// the server answers with an OPTIONCMD of its own, INFO).
enum class OptionCommand : std::uint8_t {
    Set = 1,
    Default = 2,
    List = 3,
    Info = 4,
};

// The options an OPTIONCMD names.
enum class ClientOption : std::uint8_t {
    DateFirst = 1,
    TextSize = 2,
    StatTime = 3,
    StatIo = 4,
    RowCount = 5,
    Language = 6,
    DateFormat = 7,
    Isolation = 8,
    AuthOn = 9,
    Charset = 10,
    ShowPlan = 13,
    NoExec = 14,
    ArithIgnoreOn = 15,
    ArithAbortOn = 17,
    ParseOnly = 18,
    GetData = 20,
    NoCount = 21,
    ForcePlan = 23,
    FormatOnly = 24,
    ChainedTransactions = 25,
    CursorCloseOnCommit = 26,
    FipsFlag = 27,
    ResTrees = 28,
    IdentityOn = 29,
    CursorRead = 30,
    CursorWrite = 31,
    IdentityOff = 32,
    AuthOff = 33,
    AnsiNull = 34,
    QuotedIdentifier = 35,
    ArithIgnoreOff = 36,
    ArithAbortOff = 37,
    TruncationAbort = 38,
};

// ---- message numbers the protocol layer itself reports ---------------------

inline constexpr std::int32_t kMsgLoginFailed = 4002;
inline constexpr std::uint8_t kSeverityLoginFailed = 14;
inline constexpr std::int32_t kMsgProtocolError = 4016;   // unsupported request
inline constexpr std::int32_t kMsgInternalError = 5702;
inline constexpr std::int32_t kMsgUnknownDynamic = 3805;  // execute or deallocate of an unknown statement
inline constexpr std::uint8_t kSeverityUserError = 16;

}  // namespace tdslite::protocol
