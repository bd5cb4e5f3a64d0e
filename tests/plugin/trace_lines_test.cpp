// The trace lines that commands, batches, errors and messages write, as the
// debug window receives them: composed from the built resource file's label
// list (13267) and command names (13256), with a small fake host for
// variable kinds, field references, yields and the status number.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/TraceArguments.h"
#include "plugin/ui/TraceEvents.h"
#include "plugin/ui/TraceHooks.h"
#include "plugin/ui/TraceLabels.h"
#include "plugin/ui/TraceResults.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Resources.h"
#include "toolbox/Text.h"
#include "trace_test_support.h"

namespace kivo {
namespace {

// ---- a fake host: variable kinds, one field, yields, the status number ---------------

struct TraceHost {
    int yields = 0;
    std::int16_t statusNumber = 42;
};
TraceHost gHost;

std::int8_t KindOfVariable(const std::string& name) {
    if (name == "vCount") return static_cast<std::int8_t>(abi::ValueKind::LongInteger);
    if (name == "aNames") return static_cast<std::int8_t>(abi::ValueKind::StringArray);
    if (name == "aIds") return static_cast<std::int8_t>(abi::ValueKind::LongArray);
    if (name == "vText") return static_cast<std::int8_t>(abi::ValueKind::Text);
    return -1;
}

void TraceHostEntry(std::int32_t negatedService, std::uint8_t* block) {
    using abi::HostService;
    const auto service = static_cast<HostService>(-negatedService);
    const std::string name(reinterpret_cast<const char*>(block + abi::hb::Name + 1), block[abi::hb::Name]);
    abi::Put16(block + abi::hb::Error, 0);
    switch (service) {
        case HostService::GetVariable:
        case HostService::GetPrefixedVariable: {
            const std::int8_t kind = KindOfVariable(name);
            auto* value = static_cast<std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + abi::hb::Pointer)));
            if (kind < 0 || value == nullptr) {
                abi::Put16(block + abi::hb::Error, 1);
                return;
            }
            value[abi::hv::Kind] = static_cast<std::uint8_t>(kind);
            return;
        }
        case HostService::ResolveFieldName:
            if (name == "[Orders]Total") {
                abi::Put16(block + abi::hb::Table, 3);
                abi::Put16(block + abi::hb::Field, 2);
            } else {
                abi::Put16(block + abi::hb::Error, 1);
            }
            return;
        case HostService::Yield: ++gHost.yields; return;
        case HostService::GetStatusNumber: abi::Put16(block + abi::hb::Result, gHost.statusNumber); return;
        default: abi::Put16(block + abi::hb::Error, 1); return;
    }
}

// ---- a command's arguments as the host passes them ------------------------------------

class ArgBlock : public tracetest::ArgumentSlots<ArgBlock> {
public:
    ArgBlock() = default;
    ArgBlock(const ArgBlock&) = delete;
    ArgBlock& operator=(const ArgBlock&) = delete;
    ~ArgBlock() {
        for (tb::Handle h : handles_) tb::DisposeHandle(h);
    }

    ArgBlock& Long(std::int32_t v) { abi::Put32(Slot(), v); return *this; }
    ArgBlock& Integer(std::int16_t v) { abi::Put16(Slot(), v); return *this; }
    ArgBlock& Flag(bool v) { Slot()[0] = v ? 1 : 0; return *this; }
    ArgBlock& Object(std::string_view s) { return String(s); }
    ArgBlock& Text(std::string_view s) {
        const tb::Handle h = tb::NewHandleFromBytes(s.data(), s.size());
        handles_.push_back(h);
        std::uint8_t* block = Slot();
        abi::Put16(block + abi::kTextBlockLength, static_cast<std::int32_t>(s.size()));
        abi::Put32(block + abi::kTextBlockHandle, h);
        return *this;
    }
    // A string array of elements 1..n (element size 32) as its HostValue.
    ArgBlock& StringArray(const std::vector<std::string>& elements) {
        constexpr std::size_t kElementSize = 32;
        std::vector<std::uint8_t> data(abi::kStringArrayHeader + (elements.size() + 1) * kElementSize);
        abi::Put16(data.data(), kElementSize);
        for (std::size_t i = 0; i < elements.size(); ++i)
            tb::SetPStr(data.data() + abi::kStringArrayHeader + (i + 1) * kElementSize, elements[i], kElementSize - 1);
        const tb::Handle h = tb::NewHandleFromBytes(data.data(), data.size());
        handles_.push_back(h);
        std::uint8_t* value = Slot();
        value[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::StringArray);
        abi::Put32(value + abi::hv::ArrayCount, static_cast<std::int32_t>(elements.size()));
        abi::Put32(value + abi::hv::ArrayHandle, h);
        return *this;
    }

private:
    std::vector<tb::Handle> handles_;
};

// ---- the fixture ---------------------------------------------------------------------

class TraceLines : public tracetest::TraceFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UseResources());
        gHost = TraceHost{};
        context_.hostEntry = TraceHostEntry;
        ASSERT_NO_FATAL_FAILURE(RegisterFakeConnection());
        OpenDebugText(trace_);
        ASSERT_TRUE(trace_.windowExists);
    }

    void TearDown() override { DisposeFakeConnection(); }

    // The placeholders {conn} and {login} replaced by the handles' numbers.
    std::string Expand(std::string text) const {
        const std::pair<std::string, tb::Handle> names[] = {{"{conn}", connection_}, {"{login}", login_}};
        for (const auto& [token, handle] : names)
            for (std::size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, token.size(), std::to_string(static_cast<std::int32_t>(handle)));
        return text;
    }

    std::string TakeText() {
        std::string text(trace_.text.chars());
        trace_.text.Clear();
        return text;
    }

    std::string ArgumentLinesOf(int selector, const ArgBlock& args) {
        abi::ResultSlot result{};
        CommandCall call(context_, *FindCommand(selector), args.first(), args.block(), &result);
        TraceCommandArguments(call, trace_);
        return TakeText();
    }

    TraceState trace_;
};

// ---- argument lines ------------------------------------------------------------------

struct ArgCase {
    const char* what;
    int selector;
    std::function<void(ArgBlock&, tb::Handle login, tb::Handle connection)> fill;
    std::string expected;  // {conn} and {login} stand for the handles' numbers
};

TEST_F(TraceLines, ArgumentLinesOfEachShape) {
    const std::vector<ArgCase> cases = {
        {"login", 5, [](ArgBlock& a, auto login, auto) { a.Handle(login); }, "Login record ({login})\r\n"},
        {"connection and text", 6, [](ArgBlock& a, auto, auto c) { a.Handle(c).Text("select 1"); },
         "Connection ({conn}) available\r\nCommand text: select 1\r\n"},
        {"invalid connection", 7, [](ArgBlock& a, auto, auto) { a.Handle(0); }, "Connection (0) invalid handle\r\n"},
        {"a login where a connection belongs", 8, [](ArgBlock& a, auto login, auto) { a.Handle(login); },
         "Connection ({login}) invalid handle\r\n"},
        {"number and variable", 10, [](ArgBlock& a, auto, auto c) { a.Handle(c).Integer(2).Object("vCount"); },
         "Connection ({conn}) available\r\nNumber: 2\r\nvCount  long integer variable\r\n"},
        {"option name", 12, [](ArgBlock& a, auto, auto) { a.Integer(3); }, "Option: 3 (row limit)\r\n"},
        {"option 6 borrows the note label", 12, [](ArgBlock& a, auto, auto) { a.Integer(6); }, "Option: Note: \r\n"},
        {"option and value", 43, [](ArgBlock& a, auto, auto) { a.Integer(1).String("1"); },
         "Option: 1 (open batch)\r\nValue: 1\r\n"},
        {"count not traced", 16, [](ArgBlock& a, auto, auto c) { a.Handle(c).Integer(9); },
         "Connection ({conn}) available\r\n"},
        {"option and empty parameter", 17, [](ArgBlock& a, auto, auto c) { a.Handle(c).Long(7).String(""); },
         "Connection ({conn}) available\r\nOption: 7\r\nParameter: \r\n"},
        {"long column shown as its low word", 20, [](ArgBlock& a, auto, auto c) { a.Handle(c).Long(0x10003); },
         "Connection ({conn}) available\r\nNumber: 3\r\n"},
        {"note", 29, [](ArgBlock& a, auto, auto) { a.Text("checkpoint A"); }, "Note: checkpoint A\r\n"},
        {"empty note", 29, [](ArgBlock& a, auto, auto) { a.Text(""); }, "Note: \r\n"},
        {"integer shown as a flag", 32, [](ArgBlock& a, auto, auto) { a.Integer(5); }, "Compact: true\r\n"},
        {"seconds", 44, [](ArgBlock& a, auto, auto) { a.Long(30); }, "Seconds: 30\r\n"},
        {"login or connection: login, one array", 61,
         [](ArgBlock& a, auto login, auto) { a.Handle(login).String("master").Object("aNames").Object(""); },
         "Handle: Login record ({login})\r\nDatabase: master\r\nTarget array: aNames  string array\r\n"},
        {"login or connection: connection, two arrays", 64,
         [](ArgBlock& a, auto, auto c) { a.Handle(c).String("pubs").String("titles").Object("aNames").Object("aIds"); },
         "Handle: Connection ({conn}) available\r\nDatabase: pubs\r\nTable: titles\r\n"
         "Target array: aNames  string array\r\nTarget array: aIds  long integer array\r\n"},
        {"target arrays up to the first empty name", 62,
         [](ArgBlock& a, auto, auto c) { a.Handle(c).Text("select a, b").Object("aNames").Object("aIds").Object(""); },
         "Connection ({conn}) available\r\nCommand text: select a, b\r\n"
         "Target array: aNames  string array\r\nTarget array: aIds  long integer array\r\n"},
        {"flags and the write connection", 66,
         [](ArgBlock& a, auto login, auto c) {
             a.Handle(login).String("pubs").String("titles").Flag(true).Flag(false).Handle(c);
         },
         "Handle: Login record ({login})\r\nDatabase: pubs\r\nTable: titles\r\nUpdatable: true\r\n"
         "Use transactions: false\r\nConnection ({conn}) available\r\n"},
        {"link, column and field", 69,
         [](ArgBlock& a, auto, auto) { a.Handle(7).String("total").Object("[Orders]Total"); },
         "Link: 7\r\nColumn: total\r\nTarget: [Orders]Total  table 3, field 2\r\n"},
        {"empty where clause", 71, [](ArgBlock& a, auto, auto) { a.Handle(7).Text("").String(""); },
         "Link: 7\r\nWhere clause: \r\nExtra tables: \r\n"},
        {"array of target names and no row limit", 90,
         [](ArgBlock& a, auto, auto c) {
             a.Handle(c).Text("select x").StringArray({"aNames", "aIds", "", "vCount"}).Integer(0);
         },
         "Connection ({conn}) available\r\nCommand text: select x\r\nTarget array: aNames  string array\r\n"
         "Target array: aIds  long integer array\r\nRow limit: none\r\n"},
        {"row limit", 90, [](ArgBlock& a, auto, auto c) { a.Handle(c).Text("select x").StringArray({}).Integer(25); },
         "Connection ({conn}) available\r\nCommand text: select x\r\nRow limit: 25\r\n"},
        {"text write", 96,
         [](ArgBlock& a, auto, auto c) {
             a.Handle(c).String("t.notes").String("00FF").String("0A0B").Flag(false).Long(12).Object("vText").Integer(0);
         },
         "Connection ({conn}) available\r\nColumn: t.notes\r\nText pointer: 00FF\r\nTimestamp: 0A0B\r\n"
         "Log: false\r\nSize: 12\r\nvText  text variable\r\n"},
        {"procedure", 117, [](ArgBlock& a, auto, auto c) { a.Handle(c).String("sp_who").Integer(1); },
         "Connection ({conn}) available\r\nProcedure: sp_who\r\nOptions: 1\r\n"},
        {"password never traced", 4, [](ArgBlock& a, auto, auto) { a.String("sa").String("secret").String("SYB"); }, ""},
        {"commit calls write no lines", 54, [](ArgBlock& a, auto, auto c) { a.Handle(c).Long(3); }, ""},
        {"return data waits for the call", 114,
         [](ArgBlock& a, auto, auto c) { a.Handle(c).Integer(1).Object("vCount").Object("").Integer(0); }, ""},
    };
    for (const ArgCase& c : cases) {
        ArgBlock args;
        c.fill(args, login_, connection_);
        EXPECT_EQ(ArgumentLinesOf(c.selector, args), Expand(c.expected))
            << "command " << c.selector << " (" << c.what << ")";
    }
}

TEST_F(TraceLines, ArgumentLinesFollowTheirSwitch) {
    trace_.switches.arguments = false;
    ArgBlock cmd;
    cmd.Handle(connection_).Text("select 1");
    EXPECT_EQ(ArgumentLinesOf(6, cmd), "") << "TraceArguments off: no argument lines";

    ArgBlock list;
    list.Handle(login_).Object("aNames");
    EXPECT_EQ(ArgumentLinesOf(60, list), Expand("Handle: Login record ({login})\r\nTarget array: aNames  string array\r\n"))
        << "command 60 writes its argument lines under TraceResults";
    trace_.switches.results = false;
    EXPECT_EQ(ArgumentLinesOf(60, list), "");
}

TEST_F(TraceLines, LabelsAreItalicAndValuesPlain) {
    ArgBlock args;
    args.Long(30);
    abi::ResultSlot result{};  // "Seconds: 30"
    CommandCall call(context_, *FindCommand(44), args.first(), args.block(), &result);
    TraceCommandArguments(call, trace_);
    const auto& runs = trace_.text.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].face, kFaceItalic);
    EXPECT_EQ(runs[1].start, std::string("Seconds: ").size());
    EXPECT_EQ(runs[1].face, kFacePlain);
}

// ---- result lines --------------------------------------------------------------------

struct ResultCase {
    const char* what;
    int selector;
    std::int32_t number;   // N, B and C results
    std::string string;    // S and T results
    std::string expected;
};

TEST_F(TraceLines, ResultLinesOfEachKind) {
    const std::vector<ResultCase> cases = {
        {"code SUCCEED", 9, 1, "", "Result: SUCCEED (1)\r\n"},
        {"code NO_MORE_ROWS", 9, -2, "", "Result: NO_MORE_ROWS (-2)\r\n"},
        {"code BUF_FULL", 97, -3, "", "Result: BUF_FULL (-3)\r\n"},
        {"compute row", 9, 3, "", "Result: computeid 3\r\n"},
        {"flag true", 14, 1, "", "Result: true\r\n"},
        {"flag false", 48, 0, "", "Result: false\r\n"},
        {"number", 21, -1, "", "Result: -1\r\n"},
        {"string", 34, 0, "pubs", "Result: pubs\r\n"},
        {"empty string", 15, 0, "", "Result: \r\n"},
        {"text", 87, 0, "a = 1", "Result: a = 1\r\n"},
        {"export created", 84, 1, "", "Result: table created\r\n"},
        {"export failed", 84, 0, "", "Result: failed\r\n"},
        {"export without subtables", 84, -4, "", "Result: table created without its subtable fields\r\n"},
        {"status invalid", 91, -1, "", "Result:  invalid handle\r\n"},
        {"status available", 91, 0, "", "Result: available\r\n"},
        {"status busy", 91, 1, "", "Result: busy\r\n"},
        {"no result line for 19", 19, 0, "col", ""},
        {"no result line for 92", 92, 1, "", ""},
        {"no result", 11, 0, "", ""},
    };
    for (const ResultCase& c : cases) {
        const CommandSpec& command = *FindCommand(c.selector);
        std::array<std::uint8_t, 256> str{};
        std::array<std::uint8_t, abi::kTextBlockSize> text{};
        abi::ResultSlot result{};
        tb::Handle textHandle = tb::kNullHandle;
        if (command.result == ResultKind::String) {
            tb::SetPStr(str.data(), c.string);
            result.string = str.data();
        } else if (command.result == ResultKind::Text) {
            textHandle = tb::NewHandleFromBytes(c.string.data(), c.string.size());
            abi::Put16(text.data() + abi::kTextBlockLength, static_cast<std::int32_t>(c.string.size()));
            abi::Put32(text.data() + abi::kTextBlockHandle, textHandle);
            result.text = text.data();
        } else {
            result.number = c.number;
        }
        ArgBlock args;
        CommandCall call(context_, command, args.first(), args.block(), &result);
        TraceCommandResult(call, trace_);
        EXPECT_EQ(TakeText(), c.expected) << "command " << c.selector << " (" << c.what << ")";
        tb::DisposeHandle(textHandle);
    }
}

TEST_F(TraceLines, ResultLineIsBoldItalicAndFollowsItsSwitch) {
    abi::ResultSlot result{};
    result.number = 1;
    ArgBlock args;
    CommandCall call(context_, *FindCommand(7), args.first(), args.block(), &result);
    TraceCommandResult(call, trace_);
    ASSERT_FALSE(trace_.text.runs().empty());
    EXPECT_EQ(trace_.text.runs()[0].face, kFaceBoldItalic);
    TakeText();
    trace_.switches.results = false;
    TraceCommandResult(call, trace_);
    EXPECT_EQ(TakeText(), "") << "TraceResults off: no result line";
}

TEST_F(TraceLines, OutArgumentsAppearWithTheResult) {
    {   // command 52: the out string is the result
        ArgBlock args;
        args.String("T1").String("svc").Long(4).String("4:T1:svc");
        abi::ResultSlot result{};
        CommandCall call(context_, *FindCommand(52), args.first(), args.block(), &result);
        TraceCommandResult(call, trace_);
        EXPECT_EQ(TakeText(), "Result: 4:T1:svc\r\n");
    }
    {   // command 112: the table number first
        ArgBlock args;
        args.Handle(connection_).Integer(2).Long(5);
        std::array<std::uint8_t, 256> str{};
        tb::SetPStr(str.data(), "titles");
        abi::ResultSlot result{};
        result.string = str.data();
        CommandCall call(context_, *FindCommand(112), args.first(), args.block(), &result);
        TraceCommandResult(call, trace_);
        EXPECT_EQ(TakeText(), "Table number: 5\r\nResult: titles\r\n");
    }
    {   // command 114: its argument lines after the call, then the result
        ArgBlock args;
        args.Handle(connection_).Integer(1).Object("vCount").Object("[Orders]Total").Integer(56);
        abi::ResultSlot result{};
        result.number = 1;
        CommandCall call(context_, *FindCommand(114), args.first(), args.block(), &result);
        TraceCommandResult(call, trace_);
        EXPECT_EQ(TakeText(), Expand("Connection ({conn}) available\r\nReturn number: 1\r\nvCount  long integer variable\r\n"
                                     "[Orders]Total  table 3, field 2\r\nServer type: 56\r\nResult: SUCCEED (1)\r\n"));
    }
}

// ---- command names -------------------------------------------------------------------

TEST(TraceCommandNames, CutBeforeTheFirstParenthesisOrColonAfterTheFirstCharacter) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"SybOpen", "SybOpen"},
        {"SybOpen(login)", "SybOpen"},
        {"SybCmd:connection(text)", "SybCmd:connection"},
        {"SybCmd:connection", "SybCmd"},
        {"(whole)", "(whole)"},
        {"(cut:here", "(cut"},
        {":leading", ":leading"},
    };
    for (const auto& [item, shown] : cases) EXPECT_EQ(CommandNameForTrace(item), shown) << "item \"" << item << "\"";
}

TEST_F(TraceLines, CommandNameStartsABlockInBold) {
    TraceCommandName(context_, trace_, 5);
    EXPECT_EQ(TakeText(), "\r\nSybOpen\r\n");
    trace_.switches.statusNumber = true;
    TraceCommandName(context_, trace_, 122);
    EXPECT_EQ(TakeText(), "\r\nSybListServers\r\nStatus number: 42\r\n");
    TraceCommandName(context_, trace_, 0);
    TraceCommandName(context_, trace_, -1);
    EXPECT_EQ(TakeText(), "") << "selectors below 1 write nothing";
    EXPECT_EQ(gHost.yields, 0);
}

TEST_F(TraceLines, ARequestedWindowGetsTheHostsYields) {
    CloseDebugText(trace_);
    TraceCommandName(context_, trace_, 7);
    EXPECT_EQ(gHost.yields, 0) << "no window and none requested: no yield";
    trace_.windowRequested = true;
    TraceCommandName(context_, trace_, 7);
    EXPECT_EQ(gHost.yields, kWindowStartYields);
    EXPECT_EQ(TakeText(), "") << "still no window: nothing written";
}

// ---- batches, messages, errors -------------------------------------------------------

TEST_F(TraceLines, BatchTextUnderTraceArguments) {
    TraceBatchText(context_, trace_, "select * from titles");
    EXPECT_EQ(TakeText(), "Batch: select * from titles\r\n");
    {
        RecordLock<ProcRecord> record(connection_);
        tb::SetPStr(record->lastCommand, "use pubs");
    }
    TraceLastCommand(context_, trace_, connection_);
    EXPECT_EQ(TakeText(), "Batch: use pubs\r\n") << "the connection's LastCommand";
    trace_.switches.arguments = false;
    TraceBatchText(context_, trace_, "select 1");
    EXPECT_EQ(TakeText(), "");
}

TEST_F(TraceLines, ServerMessageBlock) {
    TraceServerMessage(context_, trace_, connection_, 5701, 1, 10, "Changed database context to 'pubs'.");
    ASSERT_FALSE(trace_.text.runs().empty());
    EXPECT_EQ(trace_.text.runs()[0].face, kFaceBold) << "the block's heading is bold";
    EXPECT_EQ(TakeText(), Expand("Server message\r\nConnection ({conn}) available\r\nMessage number: 5701\r\nState: 1\r\n"
                                 "Severity: 10\r\nText: Changed database context to 'pubs'.\r\n"));
}

TEST_F(TraceLines, ClientErrorBlockWithoutAConnection) {
    TraceClientError(context_, trace_, tb::kNullHandle, 9, 20009, 111, "Unable to connect");
    EXPECT_EQ(TakeText(), "Client library error\r\nConnection (0) invalid handle\r\nSeverity: 9\r\nError number: 20009\r\n"
                          "System error: 111\r\nText: Unable to connect\r\n");
}

struct ThresholdCase {
    std::int16_t threshold;
    std::int32_t severity;
    bool traced;
};

TEST_F(TraceLines, MessagesAndErrorsBelowTheThresholdAreLeftOut) {
    const ThresholdCase cases[] = {{1, 0, false}, {1, 1, true}, {1, 16, true}, {11, 10, false}, {11, 11, true}, {0, 0, true}};
    for (const ThresholdCase& c : cases) {
        trace_.severityThreshold = c.threshold;
        TraceServerMessage(context_, trace_, connection_, 1, 1, c.severity, "m");
        EXPECT_EQ(!TakeText().empty(), c.traced)
            << "message of severity " << c.severity << " with threshold " << c.threshold;
        TraceClientError(context_, trace_, connection_, c.severity, 20001, 0, "e");
        EXPECT_EQ(!TakeText().empty(), c.traced)
            << "error of severity " << c.severity << " with threshold " << c.threshold;
    }
}

TEST_F(TraceLines, MessageAndErrorSwitches) {
    trace_.switches.messages = false;
    TraceServerMessage(context_, trace_, connection_, 1, 1, 16, "m");
    EXPECT_EQ(TakeText(), "") << "TraceMessages off";
    TraceClientError(context_, trace_, connection_, 16, 20001, 0, "e");
    EXPECT_NE(TakeText(), "") << "errors follow their own switch";
    trace_.switches.errors = false;
    TraceClientError(context_, trace_, connection_, 16, 20001, 0, "e");
    EXPECT_EQ(TakeText(), "") << "TraceErrors off";
}

TEST_F(TraceLines, NothingIsWrittenWhileTheWindowIsClosed) {
    CloseDebugText(trace_);
    ResetTraceSwitches(trace_);
    TraceServerMessage(context_, trace_, connection_, 1, 1, 16, "m");
    TraceClientError(context_, trace_, connection_, 16, 20001, 0, "e");
    TraceBatchText(context_, trace_, "select 1");
    ArgBlock args;
    args.Handle(connection_).Text("select 1");
    EXPECT_EQ(ArgumentLinesOf(6, args), "");
    EXPECT_EQ(TakeText(), "");
}

// The hooks that the entry point, dispatch and the handlers call write into
// the trace state of the context.
TEST_F(TraceLines, HooksWriteIntoTheContextsTrace) {
    TraceState& trace = TraceOf(context_);
    OpenDebugText(trace);
    ArgBlock args;
    args.Handle(connection_);
    abi::ResultSlot result{};
    result.number = 2;
    CommandCall call(context_, *FindCommand(8), args.first(), args.block(), &result);

    kivo::TraceCommandName(context_, 8);
    TraceArguments(call);
    TraceMessage(context_, connection_, 5701, 2, 10, "changed");
    TraceResult(call);
    const std::string text(trace.text.chars());
    CloseDebugText(trace);

    EXPECT_EQ(text, Expand("\r\nSybResults\r\nConnection ({conn}) available\r\nServer message\r\n"
                           "Connection ({conn}) available\r\nMessage number: 5701\r\nState: 2\r\nSeverity: 10\r\n"
                           "Text: changed\r\nResult: NO_MORE_RESULTS (2)\r\n"));
}

}  // namespace
}  // namespace kivo
