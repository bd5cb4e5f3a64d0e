// The plug-in's command table: every selector from 1 to 122 with its
// host-language name, argument shapes, result kind, handle validation and
// failure value. Declared once, as data; dispatch, argument tracing and the
// substitute host's argument marshalling all read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kivo {

// How the host passes one argument (each ArgumentBlock slot points at it).
enum class ArgShape : char {
    Handle = 'H',   // 32-bit handle
    Long = 'L',     // signed 32-bit
    Integer = 'I',  // signed 16-bit
    Flag = 'F',     // one byte
    String = 'S',   // length-prefixed, up to 255 characters
    Text = 'T',     // TextBlock: int16 length + 32-bit handle
    Object = 'O',   // host object name (a string)
    Array = 'A',    // host array by reference (its HostValue)
};

struct ArgSpec {
    ArgShape shape;
    bool out;                // the command writes it
    std::string_view label;  // what the argument is, for people
};

enum class ResultKind : std::uint8_t { None, Number, Flag, Code, String, Text };

enum class Validation : std::uint8_t {
    None,
    Conn,            // CheckConnection with report (1047)
    ConnQuiet,       // CheckConnection without report
    Login,           // CheckLogin with report (1046)
    LoginOrConn,     // CheckLogin quietly, then CheckConnection with report
    Link,            // CheckLink (1048)
    HandleNotEmpty,  // CheckHandleNotEmpty (1049)
};

// Which result line the trace writes after the command.
enum class ResultLine : std::uint8_t { Normal, None, ExportWord, StatusWord };

// Extra validation and argument rules.
enum CommandFlags : std::uint8_t {
    kVariadicObjects = 1,      // the last O argument repeats (command 62: up to 22)
    kThenCheckTextBlock = 2,   // CheckTextBlock on the T argument after the handle check
    kCheckDocumentHandle = 4,  // a non-zero document handle must pass CheckHandleNotEmpty
};

inline constexpr int kMaxArgs = 8;
inline constexpr int kMaxVariadicObjects = 22;

struct CommandSpec {
    std::int16_t selector;
    std::string_view name;  // empty for the two selectors without a command
    std::array<ArgSpec, kMaxArgs> args;
    ResultKind result;
    bool hasFailureValue;
    std::int32_t failureValue;  // stored when validation fails (strings: empty)
    Validation validation;
    ResultLine resultLine;
    std::uint8_t flags;

    constexpr int argCount() const {
        int n = 0;
        while (n < kMaxArgs && args[n].label.data() != nullptr) ++n;
        return n;
    }
};

#define A_(shape, out, label) ArgSpec{ArgShape::shape, out, label}
inline constexpr std::array<CommandSpec, 122> kCommandTable = {{
    {1, "SybSetErrorMethod", {A_(String, false, "method name")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {2, "SybSetMessageMethod", {A_(String, false, "method name")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {3, "SybLoginDialog", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {4, "SybLogin", {A_(String, false, "user"), A_(String, false, "password"), A_(String, false, "server")}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {5, "SybOpen", {A_(Handle, false, "login")}, ResultKind::Number, true, 0, Validation::Login, ResultLine::Normal, 0},
    {6, "SybCmd", {A_(Handle, false, "connection"), A_(Text, false, "text")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, kThenCheckTextBlock},
    {7, "SybSqlExec", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {8, "SybResults", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {9, "SybNextRow", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {10, "SybBind", {A_(Handle, false, "connection"), A_(Integer, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {11, "SybClose", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0},
    {12, "SybGetOption", {A_(Integer, false, "option")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0},
    {13, "SybCancel", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {14, "SybCanQuery", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {15, "SybChange", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {16, "SybClrBuf", {A_(Handle, false, "connection"), A_(Integer, false, "count")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0},
    {17, "SybClrOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {18, "SybCmdRow", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {19, "SybColName", {A_(Handle, false, "connection"), A_(Long, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::None, 0},
    {20, "SybColType", {A_(Handle, false, "connection"), A_(Long, false, "column")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {21, "SybCount", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {22, "SybCurRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {23, "SybDead", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 1, Validation::ConnQuiet, ResultLine::Normal, 0},
    {24, "SybFirstRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {25, "SybFreeBuf", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0},
    {26, "SybGetMaxProcs", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {27, "SybGetRow", {A_(Handle, false, "connection"), A_(Long, false, "row")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {28, "SybGetTimeout", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {29, "SybTrace", {A_(Text, false, "text")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {30, "SybIsOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {31, "SybLastRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {32, "SybFreeMemory", {A_(Integer, false, "compact flag")}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {33, "SybMoreCmds", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {34, "SybName", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {35, "SybNumAlts", {A_(Handle, false, "connection"), A_(Long, false, "compute id")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {36, "SybNumCols", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {37, "SybNumCompute", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {38, "SybNumOrders", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {39, "SybOrderCol", {A_(Handle, false, "connection"), A_(Long, false, "order")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {40, "SybPrType", {A_(Long, false, "type token")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0},
    {41, "SybRows", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {42, "SybRowType", {A_(Handle, false, "connection"), A_(Integer, false, "row")}, ResultKind::Number, true, -2, Validation::Conn, ResultLine::Normal, 0},
    {43, "SybSetOption", {A_(Integer, false, "option"), A_(String, false, "value")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {44, "SybSetLoginTime", {A_(Long, false, "seconds")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0},
    {45, "SybSetMaxProcs", {A_(Long, false, "count")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0},
    {46, "SybSetOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {47, "SybSetTime", {A_(Long, false, "seconds")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0},
    {48, "SybSqlOk", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {49, "SybSqlSend", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {50, "", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {51, "SybAbortXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {52, "SybBuildXactString", {A_(String, false, "transaction name"), A_(String, false, "service name"), A_(Long, false, "commit id"), A_(String, true, "result")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0},
    {53, "SybCloseCommit", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::None, 0},
    {54, "SybCommitXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {55, "SybOpenCommit", {A_(Handle, false, "login")}, ResultKind::Number, true, 0, Validation::Login, ResultLine::Normal, 0},
    {56, "SybRemoveXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id"), A_(Long, false, "site count")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {57, "SybScanXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {58, "SybStartXact", {A_(Handle, false, "connection"), A_(String, false, "application name"), A_(String, false, "transaction name"), A_(Long, false, "site count")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {59, "SybStatXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::None, 0},
    {60, "SybListDatabases", {A_(Handle, false, "login or connection"), A_(Object, false, "array")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {61, "SybListTables", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Object, false, "array"), A_(Object, false, "second array")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {62, "SybSelectIntoArrays", {A_(Handle, false, "connection"), A_(Text, false, "select text"), A_(Object, false, "array")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, kVariadicObjects | kThenCheckTextBlock},
    {63, "SybUseDatabase", {A_(Handle, false, "connection"), A_(String, false, "database")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {64, "SybListColumns", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Object, false, "array"), A_(Object, false, "second array")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {65, "SybLinkDialog", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "server table"), A_(Integer, false, "host table")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {66, "SybNewLink", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Flag, false, "updatable"), A_(Flag, false, "use transactions"), A_(Handle, false, "write connection")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {67, "SybOpenLinkDocument", {A_(Handle, false, "login or connection"), A_(String, false, "document name"), A_(Handle, false, "write connection")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0},
    {68, "SybFreeLink", {A_(Handle, false, "link")}, ResultKind::None, false, 0, Validation::Link, ResultLine::Normal, 0},
    {69, "SybLinkBind", {A_(Handle, false, "link"), A_(String, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {70, "SybLinkKey", {A_(Handle, false, "link"), A_(String, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {71, "SybLinkWhere", {A_(Handle, false, "link"), A_(Text, false, "clause"), A_(String, false, "extra tables")}, ResultKind::None, false, 0, Validation::Link, ResultLine::Normal, 0},
    {72, "SybLinkNextRow", {A_(Handle, false, "link")}, ResultKind::Code, true, 0, Validation::Link, ResultLine::Normal, 0},
    {73, "SybLinkFetchAll", {A_(Handle, false, "link"), A_(Integer, false, "maximum")}, ResultKind::Code, true, 0, Validation::Link, ResultLine::Normal, 0},
    {74, "SybLinkUpdate", {A_(Handle, false, "link"), A_(Integer, false, "row index"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {75, "SybLinkDelete", {A_(Handle, false, "link"), A_(Integer, false, "row index"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {76, "SybLinkInsert", {A_(Handle, false, "link"), A_(Integer, false, "element index"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {77, "SybLinkCommit", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {78, "SybLinkRollback", {A_(Handle, false, "link"), A_(String, false, "save point")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {79, "SybLinkSavePoint", {A_(Handle, false, "link"), A_(String, false, "save point")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {80, "SybLinkFindRow", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {81, "SybMessageWindowOn", {A_(Flag, false, "enabled")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {82, "SybMessageWindowText", {A_(String, false, "text")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {83, "SybMessageWindowClose", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {84, "SybExportStructure", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Integer, false, "host table number")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::ExportWord, 0},
    {85, "SybQueryBuilder", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Handle, false, "query document"), A_(Flag, false, "flag")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, kCheckDocumentHandle},
    {86, "SybSqlEditor", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Text, true, "text")}, ResultKind::None, false, 0, Validation::LoginOrConn, ResultLine::None, 0},
    {87, "SybQueryClauseText", {A_(Handle, false, "query document")}, ResultKind::Text, false, 0, Validation::HandleNotEmpty, ResultLine::Normal, 0},
    {88, "SybLoginServer", {A_(Handle, false, "login")}, ResultKind::String, true, 0, Validation::Login, ResultLine::Normal, 0},
    {89, "SybLinkCancelSelect", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0},
    {90, "SybSelectIntoArraysLimit", {A_(Handle, false, "connection"), A_(Text, false, "select text"), A_(Array, false, "array of target names"), A_(Integer, false, "row limit")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {91, "SybConnectionStatus", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::StatusWord, 0},
    {92, "SybImportStructure", {A_(Handle, false, "login or connection"), A_(String, false, "server table")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::None, 0},
    {93, "", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {94, "SybOpenDebugWindow", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {95, "SybCloseDebugWindow", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
    {96, "SybWriteText", {A_(Handle, false, "connection"), A_(String, false, "object"), A_(String, false, "text pointer"), A_(String, false, "timestamp"), A_(Flag, false, "log"), A_(Long, false, "size"), A_(Object, false, "source"), A_(Integer, false, "swap flag")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {97, "SybMoreText", {A_(Handle, false, "connection"), A_(Long, false, "size"), A_(Object, false, "source")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {98, "SybTxPtr", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {99, "SybTxTimestamp", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {100, "SybTxTsNewVal", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {101, "SybTxTsPut", {A_(Handle, false, "connection"), A_(String, false, "timestamp"), A_(Integer, false, "column")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {102, "SybReadText", {A_(Handle, false, "connection"), A_(Object, false, "target"), A_(Long, false, "size"), A_(Integer, false, "swap flag")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {103, "SybTextSize", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0},
    {104, "SybQual", {A_(Handle, false, "connection"), A_(Integer, false, "table number"), A_(String, false, "table name")}, ResultKind::Text, false, 0, Validation::Conn, ResultLine::Normal, 0},
    {105, "SybTsNewVal", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {106, "SybTsPut", {A_(Handle, false, "connection"), A_(String, false, "timestamp"), A_(Integer, false, "table number"), A_(String, false, "table name")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {107, "SybColBrowse", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {108, "SybColSource", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {109, "SybTabBrowse", {A_(Handle, false, "connection"), A_(Integer, false, "table number")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {110, "SybTabCount", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {111, "SybTabName", {A_(Handle, false, "connection"), A_(Integer, false, "table number")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {112, "SybTabSource", {A_(Handle, false, "connection"), A_(Integer, false, "column"), A_(Long, true, "table number")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {113, "SybNumRets", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {114, "SybRetData", {A_(Handle, false, "connection"), A_(Integer, false, "return number"), A_(Object, false, "value target"), A_(Object, false, "name target"), A_(Integer, true, "server type")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {115, "SybRetStatus", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {116, "SybHasRetStat", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {117, "SybRpcInit", {A_(Handle, false, "connection"), A_(String, false, "procedure name"), A_(Integer, false, "options")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {118, "SybRpcParam", {A_(Handle, false, "connection"), A_(String, false, "parameter name"), A_(Integer, false, "status"), A_(Object, false, "value source")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {119, "SybRpcSend", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0},
    {120, "SybLoadLibrary", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0},
    {121, "SybInterfacesFile", {}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0},
    {122, "SybListServers", {A_(Object, false, "array")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0},
}};
#undef A_

inline constexpr int kFirstSelector = 1;
inline constexpr int kLastSelector = 122;

constexpr bool CommandTableIsDense() {
    for (std::size_t i = 0; i < kCommandTable.size(); ++i)
        if (kCommandTable[i].selector != static_cast<int>(i) + kFirstSelector) return false;
    return true;
}
static_assert(CommandTableIsDense(), "command table must list selectors 1..122 in order");

// The row of a selector, or nullptr outside 1..122.
constexpr const CommandSpec* FindCommand(int selector) {
    if (selector < kFirstSelector || selector > kLastSelector) return nullptr;
    return &kCommandTable[static_cast<std::size_t>(selector - kFirstSelector)];
}

}  // namespace kivo
