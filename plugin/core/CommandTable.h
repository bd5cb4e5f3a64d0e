// The plug-in's command table: every selector from 1 to 122 with its
// host-language name, argument shapes, result kind, handle validation and
// failure value, subject and a one-line summary. Declared once, as data;
// dispatch, argument tracing, the substitute host's argument marshalling and
// the command reference (docs/commands.md) all read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kivo {

// How the host passes one argument (each ArgumentBlock slot points at it).
enum class ArgShape : char {
    // Logins, connections, links and documents all share this shape; the row's validation decides
    // which kind argument 0 must be. A row may hold more than one: command 66 has a connection at
    // 0 and a write connection at 5.
    Handle = 'H',   // 32-bit handle
    // Read with longArg. The getters of CommandCall do not compare what they read with the shape
    // declared here, so a changed shape needs a changed getter in the handler as well.
    Long = 'L',     // signed 32-bit
    // Read with integerArg; longArg would also take in the two bytes after the value. The shape
    // must be looked up for each command, since column numbers come both ways: Integer in command
    // 10, Long in command 19.
    Integer = 'I',  // signed 16-bit
    // flagArg takes any non-zero byte as true. Arguments labelled as flags are not always of this
    // shape: the compact flag of command 32 is an Integer and fills two bytes.
    Flag = 'F',     // one byte
    // One length byte and the characters share 256 bytes of host storage. stringArg gives a
    // read-only view, so a command that writes its argument, such as command 52 at position 3, has
    // to go through stringStorage.
    String = 'S',   // length-prefixed, up to 255 characters
    // The characters are not in the block, only their count and a handle to them, which textLength
    // and textHandle read separately. The signed 16-bit count limits a text to 32767.
    Text = 'T',     // TextBlock: int16 length + 32-bit handle
    // It travels like a String and is read with stringArg; the separate letter tells readers of
    // the table that the characters name a host object and are not data. The name may be empty
    // where the label says so, as for the type array of command 61.
    Object = 'O',   // host object name (a string)
    // Used by command 90 alone, whose array holds the names of the targets. Arrays that receive
    // data, as in commands 60 and 62, are Objects instead, because they are passed by name.
    Array = 'A',    // host array by reference (its HostValue)
};

// One argument position; its index in CommandSpec::args is the index the getters of CommandCall
// take. Entries past the last argument are value-initialised, and their shape 0 is no ArgShape, so
// read only the first argCount() entries.
struct ArgSpec {
    // The value of each shape is its own letter, so a cast to char yields a printable code, such
    // as H for Handle.
    ArgShape shape;
    // True in four rows only: command 52 at position 3, 86 at 2, 112 at 2 and 114 at 4. An Object
    // that receives data still has false here, because the argument itself carries just the name.
    bool out;                // the command writes it
    // The label also marks the end of the list, since argCount stops at the first label without
    // data. An empty literal would still count as an argument, because its data pointer is not
    // null.
    std::string_view label;  // what the argument is, for people
};

// The kind selects the part of the result slot a command may use. Number, Flag and Code all store
// into the same 32-bit number and share the failure handling; String and Text have buffers of
// their own, which resultString and resultText hand out only to a row of the matching kind.
enum class ResultKind : std::uint8_t { None, Number, Flag, Code, String, Text };

// The check concerns argument 0, which is a Handle in every row that names a check. Further
// handles in a row, such as the write connection of command 66, are not covered by it.
enum class Validation : std::uint8_t {
    // Rows with this value have no Handle argument, and none has a failure value, since there is
    // no check that could fail.
    None,
    // The usual check for a command that works on an open connection. Connections to the commit
    // service are checked the same way, in commands 51, 53, 54 and 56 to 59.
    Conn,            // CheckConnection with report (1047)
    // Used by command 23 alone. It asks whether a connection is dead, so a bad handle is an answer
    // and not an error: the result is the failure value 1, without a message.
    ConnQuiet,       // CheckConnection without report
    // For commands 5, 55 and 88, which need the login record itself, to open a connection with it
    // or to read its server name. A connection handle is no substitute here.
    Login,           // CheckLogin with report (1046)
    // Lets ten commands, among them 60, 61 and 64, take either kind of handle. The first check has
    // to be quiet, or each valid connection would be reported as a bad login; a handle that fails
    // both checks is reported once, as a bad connection.
    LoginOrConn,     // CheckLogin quietly, then CheckConnection with report
    // For commands 68 to 80 and 89, where argument 0 is a table link. Commands 65, 66 and 67
    // produce a link, so they check a login or connection instead.
    Link,            // CheckLink (1048)
    // Used by command 87 alone. Its result is a Text without a failure value, so setFailureValue
    // stores nothing when this check fails.
    HandleNotEmpty,  // CheckHandleNotEmpty (1049)
};

// Which result line the trace writes after the command.
enum class ResultLine : std::uint8_t { Normal, None, ExportWord, StatusWord };

// Extra validation and argument rules.
enum CommandFlags : std::uint8_t {
    // Each flag is one bit, so a row can combine them: command 62 has 1 | 2 = 3. The repeated
    // argument is listed once, so argCount() is 3 there however many arrays the host passes; the
    // names come from objectNamesFrom(2).
    kVariadicObjects = 1,      // the last O argument repeats (command 62: up to 22)
    // Set for commands 6 and 62. It belongs to the row and does not follow from the shape:
    // commands 29 and 71 take a Text argument without it, so a new command that needs the check
    // must ask for it.
    kThenCheckTextBlock = 2,   // CheckTextBlock on the T argument after the handle check
    // Set for command 85, whose document is argument 3. The login or connection check looks at
    // argument 0 only, so the document needs this rule of its own; a zero handle is let through.
    kCheckDocumentHandle = 4,  // a non-zero document handle must pass CheckQueryDocument
};

// The subject a command belongs to, for the command reference.
enum class CommandGroup : std::uint8_t {
    // Held by selectors 50 and 93, whose rows are there to keep the numbering without gaps. Their
    // names and summaries are empty too.
    None,        // selectors without a command
    // None of these commands takes a connection or needs a check, so they can be called before any
    // login exists.
    Setup,       // handler methods, plug-in options, the client library
    // This also holds the library-wide limits and time-outs (26, 28, 44, 45, 47) and the current
    // database of a connection (15, 34, 63). The login dialog, command 3, is listed here and not
    // under Dialogs.
    Logins,      // login records and connections
    // The usual path is 6 to fill the command buffer, 7 to send it and wait (or 49, then 48), 8 to
    // reach a result, 10 to bind its columns and 9 for each row. Binding has to follow 8, because
    // 8 starts an empty binding list.
    Batches,     // batches, results and rows
    // Commands 62 and 90, which run the select and fetch in one call, with no binding by the
    // caller. They differ in how the targets arrive: 62 repeats an argument, 90 reads the names
    // from one host array and adds a row limit.
    Arrays,      // whole results into arrays
    // Writing needs the text pointer and timestamp of the current row, which 98 and 99 supply and
    // 96 takes as arguments 2 and 3. Command 97 sends further pieces, 100 reads the new timestamp
    // and 101 puts one for the next write.
    TextImage,   // text and image columns
    // A call is built in order: 117 starts it, 118 adds one parameter at a time and 119 sends it.
    // Commands 113 to 116 then read what the procedure returned.
    Procedures,  // remote procedures and return values
    // Commands 107 to 112 tell where the columns and tables of a result come from and whether they
    // can be updated; 104 builds the clause that finds a row again, and 105 and 106 carry its
    // timestamp from one update to the next.
    Browse,      // browse mode
    // Command 55 opens the connection to the commit service that the others work on. Commands 51,
    // 54, 56, 57 and 59 name the transaction by a commit id in argument 1; 52 takes the id in
    // argument 2 and needs no connection.
    TwoPhase,    // two-phase commit
    // Commands 60, 61 and 64, which accept a login as well as a connection, so the caller need not
    // open one first. The list of servers, command 122, is under Setup because it reads the
    // interfaces file and not a server.
    Catalog,     // catalog lists
    // Command 66 makes a link, whose number is then argument 0 of 69 to 80 and 89, until 68 frees
    // it. Links from command 65 or 67 are used the same way, though those two belong to other
    // groups.
    Links,       // table links
    // Commands 67 and 87: one turns a stored document into a link, the other reads the clause of a
    // query document, such as the one command 85 returns.
    Documents,   // link and query documents
    // Command 84 goes from a host table to the server and 92 from the server to the host. Both
    // return a Number with 0 as failure value, and neither uses the normal result line in the
    // trace.
    Structure,   // structure transfer
    // Command 29 adds a text of the caller's own, while 94 and 95 only open and close the window
    // that shows the trace.
    Trace,       // trace and debug window
    // Two kinds meet here: the message window (81 to 83), which needs no handle, and the dialogs
    // on server data (65, 85, 86), which need a login or connection.
    Dialogs,     // dialogs and the message window
};

// Command 96 uses all eight positions. The entry point copies ten argument pointers, so a limit
// above ten would allow positions for which argPointer returns null.
inline constexpr int kMaxArgs = 8;
// These names are not counted in kMaxArgs. Command 62 has two arguments before them, so a full
// call fills 2 + 22 = 24 slots of the host's block, more than the ten copied pointers;
// objectNamesFrom therefore reads the block itself.
inline constexpr int kMaxVariadicObjects = 22;

// A plain aggregate that the table rows fill by position. A member added or moved in the middle
// shifts the values after it in each row, so all rows must change with it.
struct CommandSpec {
    // Must equal the row's index plus 1, which is checked at compile time. A row left out of the
    // initialiser would have 0 here.
    std::int16_t selector;
    // FindCommand returns the rows of 50 and 93 like any other, so a caller must test for an empty
    // name before it treats the row as a command.
    std::string_view name;  // empty for the two selectors without a command
    // Arguments are listed from position 0 without gaps, and the rest of the array stays
    // value-initialised. A row with {} here, such as command 3, takes no arguments.
    std::array<ArgSpec, kMaxArgs> args;
    // Must agree with the setter the handler calls: setString on a row that is not String stores
    // nothing, because resultString returns null for it.
    ResultKind result;
    // A separate flag is needed because 0 is itself a common failure value. It is set in each row
    // that has a check and returns a Number, Flag, Code or String.
    bool hasFailureValue;
    // The value depends on what the command can return normally. Command 21 uses -1, since 0 is a
    // possible row count; command 42 uses -2, and command 23 uses 1, which means dead.
    // setFailureValue writes it for the numeric kinds only.
    std::int32_t failureValue;  // stored when validation fails (strings: empty)
    // A bad connection handle in command 20 shows how the members work together: Conn fails and is
    // reported, hasFailureValue is true, and the result becomes -1.
    Validation validation;
    // Normal in all but seven rows: None in 19, 53, 59, 86 and 92, ExportWord in 84 and StatusWord
    // in 91.
    ResultLine resultLine;
    // An integer and not a CommandFlags, because joining two flags with | yields an int. A row
    // without extra rules has 0.
    std::uint8_t flags;
    // The group is independent of selector order: command 88 belongs to Logins but stands between
    // a Documents row and a Links row.
    CommandGroup group;
    std::string_view summary;  // what the command does, for people

    // Counts the positions the row declares, not what the host passed, so a getter may still meet
    // a null pointer below this count.
    constexpr int argCount() const {
        // An unset entry holds a default string_view, whose data pointer is null. For command 6
        // the entries 0 and 1 have labels and entry 2 has none, so the count is 2.
        int n = 0;
        while (n < kMaxArgs && args[n].label.data() != nullptr) ++n;
        // The loop tests the limit before it reads an entry, so the full row of command 96 ends at
        // 8 without touching args[8].
        return n;
    }
};

// Puts ArgShape:: before the first word, so a row can say Handle or Long. The macro is undefined
// after the table to keep its short name out of the files that include this header.
#define A_(shape, out, label) ArgSpec{ArgShape::shape, out, label}
// Being inline, the table is one object for the whole program, so references to its rows, such as
// the one a CommandCall keeps, stay valid. The size is written out: a surplus row does not
// compile, and a missing one leaves a trailing row with selector 0, which the check below rejects.
inline constexpr std::array<CommandSpec, 122> kCommandTable = {{
    {1, "SybSetErrorMethod", {A_(String, false, "method name")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "names the project method the plug-in calls for client-library errors (empty: show an alert)"},
    {2, "SybSetMessageMethod", {A_(String, false, "method name")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "names the project method the plug-in calls for server and plug-in messages (empty: show an alert)"},
    {3, "SybLoginDialog", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "asks for user, password and server in the login dialog and makes a login record"},
    {4, "SybLogin", {A_(String, false, "user"), A_(String, false, "password"), A_(String, false, "server")}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "makes a login record from a user, a password and a server name"},
    {5, "SybOpen", {A_(Handle, false, "login")}, ResultKind::Number, true, 0, Validation::Login, ResultLine::Normal, 0, CommandGroup::Logins, "opens a connection with a login record"},
    {6, "SybCmd", {A_(Handle, false, "connection"), A_(Text, false, "text")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, kThenCheckTextBlock, CommandGroup::Batches, "appends Transact-SQL text to the connection's command buffer"},
    {7, "SybSqlExec", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "sends the command buffer and waits for the server (dbsqlexec)"},
    {8, "SybResults", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "moves to the next result of the batch and starts an empty binding list"},
    {9, "SybNextRow", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "reads the next row and moves its bound columns into their variables or fields"},
    {10, "SybBind", {A_(Handle, false, "connection"), A_(Integer, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "binds a result column to a variable, array or field"},
    {11, "SybClose", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Logins, "closes a connection"},
    {12, "SybGetOption", {A_(Integer, false, "option number")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "reads one of the plug-in's options as text"},
    {13, "SybCancel", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "cancels the batch in progress and discards its results"},
    {14, "SybCanQuery", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "discards the rows left in the current result"},
    {15, "SybChange", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Logins, "whether the current database changed during the last batch: its name, or empty"},
    {16, "SybClrBuf", {A_(Handle, false, "connection"), A_(Integer, false, "count")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "drops the first rows of the row buffer"},
    {17, "SybClrOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "clears a server option (dbclropt)"},
    {18, "SybCmdRow", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "whether the current statement can return rows"},
    {19, "SybColName", {A_(Handle, false, "connection"), A_(Long, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::None, 0, CommandGroup::Batches, "the name of a result column"},
    {20, "SybColType", {A_(Handle, false, "connection"), A_(Long, false, "column")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the server type of a result column"},
    {21, "SybCount", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of rows the last statement affected"},
    {22, "SybCurRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of the row last read"},
    {23, "SybDead", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 1, Validation::ConnQuiet, ResultLine::Normal, 0, CommandGroup::Logins, "whether the connection is dead (a bad handle counts as dead)"},
    {24, "SybFirstRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of the first row in the row buffer"},
    {25, "SybFreeBuf", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "empties the command buffer"},
    {26, "SybGetMaxProcs", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "the largest number of connections the client library allows"},
    {27, "SybGetRow", {A_(Handle, false, "connection"), A_(Long, false, "row")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "reads a row of the row buffer and moves its bound columns"},
    {28, "SybGetTimeout", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "the client library's command time-out in seconds"},
    {29, "SybTrace", {A_(Text, false, "text")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Trace, "writes a text into the trace"},
    {30, "SybIsOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "whether a server option is set (dbisopt)"},
    {31, "SybLastRow", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of the last row in the row buffer"},
    {32, "SybFreeMemory", {A_(Integer, false, "compact flag")}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "the memory figure the plug-in reports, after compacting when asked"},
    {33, "SybMoreCmds", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "whether the batch has more statements to read"},
    {34, "SybName", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Logins, "the name of the connection's current database"},
    {35, "SybNumAlts", {A_(Handle, false, "connection"), A_(Long, false, "compute id")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of columns of a compute row"},
    {36, "SybNumCols", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of columns of the current result"},
    {37, "SybNumCompute", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of COMPUTE clauses of the current result"},
    {38, "SybNumOrders", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the number of ORDER BY columns of the current result"},
    {39, "SybOrderCol", {A_(Handle, false, "connection"), A_(Long, false, "order")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the column number of an ORDER BY column"},
    {40, "SybPrType", {A_(Long, false, "type token")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Batches, "the name of a server type token"},
    {41, "SybRows", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "whether the current statement returned rows"},
    {42, "SybRowType", {A_(Handle, false, "connection"), A_(Integer, false, "row (shown in the trace only)")}, ResultKind::Number, true, -2, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "the type of the row last read: REG_ROW or a compute id"},
    {43, "SybSetOption", {A_(Integer, false, "option number"), A_(String, false, "value")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "sets one of the plug-in's options from a text"},
    {44, "SybSetLoginTime", {A_(Long, false, "seconds")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "sets the login time-out in seconds"},
    {45, "SybSetMaxProcs", {A_(Long, false, "count")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "sets the largest number of connections"},
    {46, "SybSetOpt", {A_(Handle, false, "connection"), A_(Long, false, "option"), A_(String, false, "parameter")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "sets a server option (dbsetopt)"},
    {47, "SybSetTime", {A_(Long, false, "seconds")}, ResultKind::Flag, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Logins, "sets the command time-out in seconds"},
    {48, "SybSqlOk", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "waits for the server's answer to a batch sent with SybSqlSend"},
    {49, "SybSqlSend", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Batches, "sends the command buffer without waiting"},
    {50, "", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::None, ""},
    {51, "SybAbortXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TwoPhase, "aborts a distributed transaction on the commit service"},
    {52, "SybBuildXactString", {A_(String, false, "transaction name"), A_(String, false, "service name"), A_(Long, false, "commit id"), A_(String, true, "transaction string")}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::TwoPhase, "builds the transaction string a site's begin transaction names"},
    {53, "SybCloseCommit", {A_(Handle, false, "connection")}, ResultKind::None, false, 0, Validation::Conn, ResultLine::None, 0, CommandGroup::TwoPhase, "closes a connection to the commit service"},
    {54, "SybCommitXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TwoPhase, "commits a distributed transaction on the commit service"},
    {55, "SybOpenCommit", {A_(Handle, false, "login")}, ResultKind::Number, true, 0, Validation::Login, ResultLine::Normal, 0, CommandGroup::TwoPhase, "opens a connection to the commit service with a login record"},
    {56, "SybRemoveXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id"), A_(Long, false, "site count")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TwoPhase, "removes a distributed transaction from the commit service"},
    {57, "SybScanXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TwoPhase, "asks the commit service about a distributed transaction (scan_xact)"},
    {58, "SybStartXact", {A_(Handle, false, "connection"), A_(String, false, "application name"), A_(String, false, "transaction name"), A_(Long, false, "site count")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TwoPhase, "starts a distributed transaction: its commit id"},
    {59, "SybStatXact", {A_(Handle, false, "connection"), A_(Long, false, "commit id")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::None, 0, CommandGroup::TwoPhase, "the state of a distributed transaction on the commit service"},
    {60, "SybListDatabases", {A_(Handle, false, "login or connection"), A_(Object, false, "array")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Catalog, "the names of the server's databases into an array"},
    {61, "SybListTables", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Object, false, "name array"), A_(Object, false, "type array (may be empty)")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Catalog, "the names of a database's tables and views (and their types, U or V) into arrays"},
    {62, "SybSelectIntoArrays", {A_(Handle, false, "connection"), A_(Text, false, "select text"), A_(Object, false, "array")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, kVariadicObjects | kThenCheckTextBlock, CommandGroup::Arrays, "runs a select and fetches its columns into arrays, one array per column: the number of columns fetched"},
    {63, "SybUseDatabase", {A_(Handle, false, "connection"), A_(String, false, "database")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Logins, "makes a database the connection's current one"},
    {64, "SybListColumns", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Object, false, "name array"), A_(Object, false, "type array (may be empty)")}, ResultKind::Flag, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Catalog, "the names of a table's columns (and their type names) into arrays"},
    {65, "SybLinkDialog", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "server table"), A_(Integer, false, "host table")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Dialogs, "builds a table link in the link dialog"},
    {66, "SybNewLink", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Flag, false, "updatable"), A_(Flag, false, "use transactions"), A_(Handle, false, "write connection (0: none)")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Links, "creates a table link on a server table"},
    {67, "SybOpenLinkDocument", {A_(Handle, false, "login or connection"), A_(String, false, "document name"), A_(Handle, false, "write connection (0: none)")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, 0, CommandGroup::Documents, "creates a table link from a link document"},
    {68, "SybFreeLink", {A_(Handle, false, "link")}, ResultKind::None, false, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "frees a table link, committing its open transaction and closing the connections it opened"},
    {69, "SybLinkBind", {A_(Handle, false, "link"), A_(String, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "binds a column of the linked table to a field, variable or array"},
    {70, "SybLinkKey", {A_(Handle, false, "link"), A_(String, false, "column"), A_(Object, false, "target")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "sets the key condition: the column must equal the target's value"},
    {71, "SybLinkWhere", {A_(Handle, false, "link"), A_(Text, false, "clause"), A_(String, false, "extra tables")}, ResultKind::None, false, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "sets the WHERE clause of the link's select"},
    {72, "SybLinkNextRow", {A_(Handle, false, "link")}, ResultKind::Code, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "reads the next row of the link into its bound targets"},
    {73, "SybLinkFetchAll", {A_(Handle, false, "link"), A_(Integer, false, "maximum rows (0: all)")}, ResultKind::Code, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "reads the link's rows into records or arrays: 1 all read, -1 stopped at maximum (0: no limit)"},
    {74, "SybLinkUpdate", {A_(Handle, false, "link"), A_(Integer, false, "row index (arrays bound)"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "updates the remembered row of the current record (or of row index when arrays are bound): 1 updated, 0 failure or conflict"},
    {75, "SybLinkDelete", {A_(Handle, false, "link"), A_(Integer, false, "row index (arrays bound)"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "deletes the remembered row of the current record (or of row index when arrays are bound): 1 deleted, 0 failure or conflict"},
    {76, "SybLinkInsert", {A_(Handle, false, "link"), A_(Integer, false, "element index"), A_(Flag, false, "close flag")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "inserts the current record, or array element index (0: each array's current element), as a new server row"},
    {77, "SybLinkCommit", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "commits the link's transaction"},
    {78, "SybLinkRollback", {A_(Handle, false, "link"), A_(String, false, "save point")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "rolls the link's transaction back (to a save point when one is named)"},
    {79, "SybLinkSavePoint", {A_(Handle, false, "link"), A_(String, false, "save point")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "sets a save point in the link's transaction"},
    {80, "SybLinkFindRow", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "whether the current record is a row the link read"},
    {81, "SybMessageWindowOn", {A_(Flag, false, "enabled")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Dialogs, "enables or disables the message window"},
    {82, "SybMessageWindowText", {A_(String, false, "text")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Dialogs, "writes a line into the message window"},
    {83, "SybMessageWindowClose", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Dialogs, "closes the message window"},
    {84, "SybExportStructure", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Integer, false, "host table number")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::ExportWord, 0, CommandGroup::Structure, "creates a server table and its indexes from a host table"},
    {85, "SybQueryBuilder", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(String, false, "table"), A_(Handle, false, "query document"), A_(Flag, false, "flag")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::Normal, kCheckDocumentHandle, CommandGroup::Dialogs, "composes a WHERE clause in the query builder: a query document"},
    {86, "SybSqlEditor", {A_(Handle, false, "login or connection"), A_(String, false, "database"), A_(Text, true, "text")}, ResultKind::None, false, 0, Validation::LoginOrConn, ResultLine::None, 0, CommandGroup::Dialogs, "edits a Transact-SQL text in the SQL editor"},
    {87, "SybQueryClauseText", {A_(Handle, false, "query document")}, ResultKind::Text, false, 0, Validation::HandleNotEmpty, ResultLine::Normal, 0, CommandGroup::Documents, "the WHERE clause text of a query document"},
    {88, "SybLoginServer", {A_(Handle, false, "login")}, ResultKind::String, true, 0, Validation::Login, ResultLine::Normal, 0, CommandGroup::Logins, "the server name of a login record"},
    {89, "SybLinkCancelSelect", {A_(Handle, false, "link")}, ResultKind::Flag, true, 0, Validation::Link, ResultLine::Normal, 0, CommandGroup::Links, "cancels the select a link has in progress and forgets the rows it read"},
    {90, "SybSelectIntoArraysLimit", {A_(Handle, false, "connection"), A_(Text, false, "select text"), A_(Array, false, "array of target names"), A_(Integer, false, "row limit")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Arrays, "as SybSelectIntoArrays, with the target names in an array and a row limit"},
    {91, "SybConnectionStatus", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::StatusWord, 0, CommandGroup::Logins, "the state of a connection: available, busy or invalid"},
    {92, "SybImportStructure", {A_(Handle, false, "login or connection"), A_(String, false, "server table")}, ResultKind::Number, true, 0, Validation::LoginOrConn, ResultLine::None, 0, CommandGroup::Structure, "creates a host table from a server table's columns"},
    {93, "", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::None, ""},
    {94, "SybOpenDebugWindow", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Trace, "opens the debug window, which shows the trace"},
    {95, "SybCloseDebugWindow", {}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Trace, "closes the debug window"},
    {96, "SybWriteText", {A_(Handle, false, "connection"), A_(String, false, "object"), A_(String, false, "text pointer (hex)"), A_(String, false, "timestamp (hex)"), A_(Flag, false, "log"), A_(Long, false, "size (-1: all)"), A_(Object, false, "source"), A_(Integer, false, "swap flag (0: swap a picture)")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "writes a text or image column through its text pointer"},
    {97, "SybMoreText", {A_(Handle, false, "connection"), A_(Long, false, "size"), A_(Object, false, "source")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "sends one more piece of a text or image written in parts"},
    {98, "SybTxPtr", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "the text pointer of a text or image column of the current row"},
    {99, "SybTxTimestamp", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "the text timestamp of a text or image column of the current row"},
    {100, "SybTxTsNewVal", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "the new text timestamp after SybWriteText"},
    {101, "SybTxTsPut", {A_(Handle, false, "connection"), A_(String, false, "timestamp (hex)"), A_(Integer, false, "column")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "puts a text timestamp for the next SybWriteText"},
    {102, "SybReadText", {A_(Handle, false, "connection"), A_(Object, false, "target"), A_(Long, false, "buffer size"), A_(Integer, false, "swap flag (0: swap a picture)")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "reads a piece of a text or image column into a variable or field"},
    {103, "SybTextSize", {A_(Handle, false, "connection")}, ResultKind::Number, true, -1, Validation::Conn, ResultLine::Normal, 0, CommandGroup::TextImage, "the largest text or image size the server sends"},
    {104, "SybQual", {A_(Handle, false, "connection"), A_(Integer, false, "table number"), A_(String, false, "table name")}, ResultKind::Text, false, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the WHERE clause that finds the row last read again, by its key and timestamp"},
    {105, "SybTsNewVal", {A_(Handle, false, "connection")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the new timestamp of the row last updated in browse mode"},
    {106, "SybTsPut", {A_(Handle, false, "connection"), A_(String, false, "timestamp (hex)"), A_(Integer, false, "table number"), A_(String, false, "table name")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "puts a row timestamp into the next update in browse mode"},
    {107, "SybColBrowse", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "whether a result column can be updated in browse mode"},
    {108, "SybColSource", {A_(Handle, false, "connection"), A_(Integer, false, "column")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the name of the table column a result column comes from"},
    {109, "SybTabBrowse", {A_(Handle, false, "connection"), A_(Integer, false, "table number")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "whether a table of the result can be updated in browse mode"},
    {110, "SybTabCount", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the number of tables in the result"},
    {111, "SybTabName", {A_(Handle, false, "connection"), A_(Integer, false, "table number")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the name of a table of the result"},
    {112, "SybTabSource", {A_(Handle, false, "connection"), A_(Integer, false, "column"), A_(Long, true, "table number")}, ResultKind::String, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Browse, "the table a result column comes from: its name and number"},
    {113, "SybNumRets", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "the number of return parameters of the last procedure call"},
    {114, "SybRetData", {A_(Handle, false, "connection"), A_(Integer, false, "return number"), A_(Object, false, "value target"), A_(Object, false, "name target"), A_(Integer, true, "server type")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "moves a return parameter's value (and its name) into host objects"},
    {115, "SybRetStatus", {A_(Handle, false, "connection")}, ResultKind::Number, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "the return status of the last procedure"},
    {116, "SybHasRetStat", {A_(Handle, false, "connection")}, ResultKind::Flag, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "whether the last procedure returned a status"},
    {117, "SybRpcInit", {A_(Handle, false, "connection"), A_(String, false, "procedure name"), A_(Integer, false, "options (1: recompile)")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "starts a remote procedure call"},
    {118, "SybRpcParam", {A_(Handle, false, "connection"), A_(String, false, "parameter name"), A_(Integer, false, "status (1: output)"), A_(Object, false, "value source")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "adds a parameter to the remote procedure call (status 1: output)"},
    {119, "SybRpcSend", {A_(Handle, false, "connection")}, ResultKind::Code, true, 0, Validation::Conn, ResultLine::Normal, 0, CommandGroup::Procedures, "sends the remote procedure call"},
    {120, "SybLoadLibrary", {}, ResultKind::Number, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "loads the client library now: the loader's result code"},
    {121, "SybInterfacesFile", {}, ResultKind::String, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "the path of the interfaces file"},
    {122, "SybListServers", {A_(Object, false, "array")}, ResultKind::None, false, 0, Validation::None, ResultLine::Normal, 0, CommandGroup::Setup, "the server names of the interfaces file into an array"},
}};
#undef A_

// The offset between selector and index: selector 1 is at index 0.
inline constexpr int kFirstSelector = 1;
// Not derived from the table, and the compile-time check does not compare the two. When a command
// is added, raise this together with the array size, or FindCommand returns null for the new
// selector.
inline constexpr int kLastSelector = 122;

// Evaluated by the compiler, so the check costs nothing at run time.
constexpr bool CommandTableIsDense() {
    // Index 49 must hold selector 50, and so on to index 121 with selector 122. That is why a
    // selector without a command keeps an empty row: removing it would move all later rows down by
    // one.
    for (std::size_t i = 0; i < kCommandTable.size(); ++i)
        if (kCommandTable[i].selector != static_cast<int>(i) + kFirstSelector) return false;
    return true;
}
// FindCommand computes the index and does not search or compare selectors. Without this check, two
// swapped rows would silently give each command the other's arguments, validation and failure
// value; with it the build stops.
static_assert(CommandTableIsDense(), "command table must list selectors 1..122 in order");

// The row of a selector, or nullptr outside 1..122.
constexpr const CommandSpec* FindCommand(int selector) {
    // Must come before the subtraction and cast below: selector 0 would give -1, which becomes a
    // huge unsigned index. Selectors 0 and 123 both return nullptr, so the caller has to test the
    // result.
    if (selector < kFirstSelector || selector > kLastSelector) return nullptr;
    // Selector 62 gives index 61. The pointer leads into the constant table, so the caller never
    // frees it and may keep it.
    return &kCommandTable[static_cast<std::size_t>(selector - kFirstSelector)];
}

}  // namespace kivo
