// The error and message handlers: silent numbers, alerts, the two roads to
// a host method, texts and their quotes, the routes of ReportPluginMessage,
// commands 1 and 2, and the callbacks as DB-Library calls them.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/ClientLibrary.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/DbHandlers.h"
#include "plugin/dblib/HandlerMethods.h"
#include "plugin/dblib/HostMethodCall.h"
#include "plugin/ui/TraceHooks.h"
#include "toolbox/Alerts.h"
#include "toolbox/Text.h"

namespace kivo {
namespace {

using testsupport::FakeHost;

// dberrstr of a fake client library: a server-side text with quotes and an ISO 8859-1 e-acute.
const char* FakeErrorText(int) { return "Server \"caf\xE9\" is unavailable"; }
// The same letter is 0xE9 in ISO 8859-1 and 0x8E in Mac OS Roman, and the double quotes have
// become single ones, so a match proves both conversions.
constexpr char kHostErrorText[] = "Server 'caf\x8E' is unavailable";  // e-acute in Mac OS Roman

// Only the address matters: it gives a distinct non-null DBPROCESS pointer. The object behind it
// is an int, so no DB-Library function may be called with it.
int gFakeConnection = 0;
DBPROCESS* const kDbproc = reinterpret_cast<DBPROCESS*>(&gFakeConnection);

// Builds a context by hand, with the fake host as entry, a function table holding just dberrstr,
// and string lists from a temporary file. Tests call the handlers directly and then look at host
// calls, alerts and trace lines.
class HandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must precede any use of hostEntry, because FakeHost::Entry reads this pointer.
        FakeHost::Current() = &host;
        testsupport::AddCoreStringLists(resources, testsupport::DoubleLibraryFiles());
        context.hostEntry = &FakeHost::Entry;
        // Selects the road on which methods are called by number; tests of the other road lower it
        // to 0x04FF or 0x0400.
        context.hostVersion = 0x0600;
        context.connectionRegistry = NewConnectionRegistry();
        context.methodCallBlock = tb::NewHandle(1820);
        // The other entries of the table are not filled in, so the tests below may only reach
        // handler paths that need no further DB-Library function.
        table.dberrstr = FakeErrorText;
        context.db = &table;
        // Recorded alerts are global and would otherwise carry over from the preceding test.
        tb::ClearRecordedAlerts();
        // The callback captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        testing::WatchTrace([this](const std::string& e) { trace.push_back(e); });
    }
    void TearDown() override {
        testing::WatchTrace(nullptr);
        tb::DisposeHandle(context.connectionRegistry);
        tb::DisposeHandle(context.methodCallBlock);
        FakeHost::Current() = nullptr;
    }

    // Registers a connection record for kDbproc and returns its handle, which is the number that
    // methods and the trace receive in place of the DBPROCESS pointer.
    tb::Handle RegisteredConnection() {
        const tb::Handle h = NewRecordBlock<ProcRecord>();
        {
            // The record is filled inside its own scope, so the lock has ended when the handle is
            // passed on to the registry.
            RecordLock<ProcRecord> record(h);
            record->signature = kProcSignature;
            record->dbproc = kDbproc;
        }
        EXPECT_TRUE(RegisterConnection(context, h, tb::kNullHandle));
        return h;
    }
    // Runs command 1 or 2 as the host would issue it, with the method name as the only argument.
    // Any selector other than 1 ends in the message method command.
    void RunSetMethod(int selector, const std::string& name) {
        // A Pascal string needs one length byte and at most 255 characters, which makes 256 bytes.
        std::array<std::uint8_t, 256> storage{};
        tb::SetPStr(storage.data(), name);
        ArgumentPointers args{};
        args[0] = storage.data();
        abi::ResultSlot result{};
        CommandCall call(context, *FindCommand(selector), args, args.data(), &result);
        if (selector == 1) SetErrorMethodCommand(call);
        else SetMessageMethodCommand(call);
    }

    FakeHost host;
    testsupport::TestResourceFile resources;
    PluginContext context;
    DbFunctionTable table;
    std::vector<std::string> trace;
};

// ---- ErrorHandler -------------------------------------------------------------------------------
TEST_F(HandlersTest, SilentErrorsReachNothing) {
    // A method is set on purpose: an error that was not silenced would show up as a recorded call.
    context.errorHandlerMethod = {"OnError", 7};
    struct Case {
        int dberr;
        bool twoByte;
    };
    // 20018 and 20133 are silent on a one-byte script too, while 2401 needs twoByteScript to be
    // silent.
    for (const Case& c : {Case{20018, false}, Case{20133, false}, Case{2401, true}}) {
        context.twoByteScript = c.twoByte;
        EXPECT_EQ(HandleClientError(context, kDbproc, 10, c.dberr, 0), INT_CANCEL) << "error " << c.dberr;
    }
    EXPECT_TRUE(trace.empty()) << "silent errors are not traced";
    EXPECT_TRUE(host.methodCalls.empty()) << "silent errors do not reach the method";
    EXPECT_TRUE(tb::RecordedAlerts().empty());
}

// The four alert texts are error number, severity name, operating-system error and error text, in
// that order.
TEST_F(HandlersTest, ErrorWithoutMethodShowsAlert13267) {
    context.twoByteScript = false;
    EXPECT_EQ(HandleClientError(context, nullptr, 9, 2401, 5), INT_CANCEL);
    ASSERT_EQ(tb::RecordedAlerts().size(), 1u) << "2401 is shown on a one-byte script";
    const tb::RecordedAlert alert = tb::RecordedAlerts()[0];
    EXPECT_EQ(alert.id, 13267);
    EXPECT_EQ(alert.params[0], "2401");
    EXPECT_EQ(alert.params[1], "severity 9");
    EXPECT_EQ(alert.params[2], "5");
    EXPECT_EQ(alert.params[3], kHostErrorText) << "DB-Library's text in host characters, quotes replaced";
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].rfind("error 2401 severity 9 oserr 5", 0), 0u) << trace[0];
}

// The first error is a plug-in number with a severity beyond the names, the second a DB-Library
// number with severity 0.
TEST_F(HandlersTest, SeverityNamesAndPluginTexts) {
    HandleClientError(context, nullptr, 16, 1047, -1);
    HandleClientError(context, nullptr, 0, 20009, 0);
    const auto alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].params[1], "16") << "a severity above 12 is shown as a number";
    EXPECT_EQ(alerts[0].params[3], "message 1047") << "plug-in numbers take their text from list 13264";
    EXPECT_EQ(alerts[1].params[1], "") << "severity 0 names item 0, which no list has";
}

TEST_F(HandlersTest, ErrorMethodReceivesFiveParametersAndDecidesTheAnswer) {
    context.errorHandlerMethod = {"OnError", 7};
    const tb::Handle connection = RegisteredConnection();
    // Pairs the method's answer with the handler's: 0 is replaced by INT_CANCEL, while 1 and 3 are
    // passed through.
    struct Case {
        std::int32_t methodResult;
        int expected;
    };
    for (const Case& c : {Case{0, INT_CANCEL}, Case{1, 1}, Case{3, 3}}) {
        host.methodResult = c.methodResult;
        EXPECT_EQ(HandleClientError(context, kDbproc, 9, 20009, 111), c.expected)
            << "method answering " << c.methodResult;
    }
    ASSERT_EQ(host.methodCalls.size(), 3u);
    EXPECT_EQ(host.methodCalls[0].number, 7);
    // The order is error number, severity, operating-system error, text and connection. The last
    // is the registered handle, found from kDbproc.
    const std::vector<std::string> expected = {"9:20009", "9:9", "9:111", std::string("24:255:") + kHostErrorText,
                                               "9:" + std::to_string(static_cast<std::int32_t>(connection))};
    EXPECT_EQ(host.methodCalls[0].params, expected);
    EXPECT_TRUE(tb::RecordedAlerts().empty()) << "with a method no alert is shown";
}

// A host of version 0x0400 gets the call as an expression to evaluate, so the method counts as set
// by its name although its number is 0.
TEST_F(HandlersTest, OldHostEvaluatesTheErrorCall) {
    context.hostVersion = 0x0400;
    context.errorHandlerMethod = {"OnError", 0};
    host.evaluationResult = 3.7;
    EXPECT_EQ(HandleClientError(context, nullptr, 9, 1047, -1), 3) << "the real result is truncated";
    ASSERT_EQ(host.evaluated.size(), 1u);
    // Without a DBPROCESS the connection argument is 0; the text is the only argument in quotes.
    EXPECT_EQ(host.evaluated[0], "OnError(1047;9;-1;\"message 1047\";0)");
    // The method would still answer 3.7, but the error code in the block decides, and the handler
    // falls back to INT_CANCEL.
    host.evaluationFails = true;
    EXPECT_EQ(HandleClientError(context, nullptr, 9, 1047, -1), INT_CANCEL) << "a failed evaluation answers 2";
    // Confirms that neither attempt went through CallMethod, the second one included, where
    // evaluation failed.
    EXPECT_EQ(host.CountOf(abi::HostService::CallMethod), 0);
}

// A string parameter is a Pascal string whose length byte cannot exceed 255, so 45 of the 300
// characters are dropped.
TEST_F(HandlersTest, LongTextsAreCutTo255Characters) {
    const std::string longText(300, 'x');
    context.messageHandlerMethod = {"OnMessage", 8};
    HandleServerMessage(context, nullptr, 1, 0, 10, longText);
    ASSERT_EQ(host.methodCalls.size(), 1u);
    EXPECT_EQ(host.methodCalls[0].params[3], "24:255:" + std::string(255, 'x'));
}

// ---- MessageHandler ----------------------------------------------------------------------------
TEST_F(HandlersTest, SilentMessagesReachNothing) {
    context.messageHandlerMethod = {"OnMessage", 8};
    // Needed for 2401 only, which is silent on two-byte scripts.
    context.twoByteScript = true;
    for (int msgno : {2812, 20133, 2401}) EXPECT_EQ(HandleServerMessage(context, kDbproc, msgno, 1, 16, "x"), 0);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(host.methodCalls.empty());
}

TEST_F(HandlersTest, LowSeverityMessagesAreTracedButNotShown) {
    // The severity is the fifth argument and the state, here 2, the fourth; mixing them up would
    // hide the effect tested here.
    for (int severity : {0, 1}) HandleServerMessage(context, kDbproc, 5701, 2, severity, "Changed database");
    EXPECT_EQ(trace.size(), 2u) << "both messages are traced";
    EXPECT_TRUE(tb::RecordedAlerts().empty()) << "severity 0 and 1 are not shown";
    HandleServerMessage(context, kDbproc, 208, 1, 16, "Invalid object name \"t\"");
    ASSERT_EQ(tb::RecordedAlerts().size(), 1u);
    const tb::RecordedAlert alert = tb::RecordedAlerts()[0];
    EXPECT_EQ(alert.id, 13268);
    // The state does not appear in the alert: the texts are number, severity as a plain number,
    // message text and an empty fourth.
    EXPECT_EQ(alert.params, (std::array<std::string, 4>{"208", "16", "Invalid object name 't'", ""}));
}

// The method answers 5, yet the handler returns 0, so a message method cannot influence DB-Library
// the way an error method can.
TEST_F(HandlersTest, MessageMethodGetsFourParametersWithQuotesReplaced) {
    context.messageHandlerMethod = {"OnMessage", 8};
    host.methodResult = 5;
    const tb::Handle connection = RegisteredConnection();
    EXPECT_EQ(HandleServerMessage(context, kDbproc, 208, 1, 16, "Invalid \"t\""), 0) << "always 0";
    ASSERT_EQ(host.methodCalls.size(), 1u);
    EXPECT_EQ(host.methodCalls[0].number, 8);
    // State comes before severity here, and there is no connection parameter, unlike in the error
    // method's list.
    EXPECT_EQ(host.methodCalls[0].params, (std::vector<std::string>{"9:208", "9:1", "9:16", "24:255:Invalid 't'"}));
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("connection " + std::to_string(connection)), std::string::npos)
        << "the trace receives the plug-in connection: " << trace[0];
}

// 0x04FF still counts as an old host, so the change to calls by number lies above it. Replacing
// the double quotes also matters for syntax: left in, they would end the string literal early.
TEST_F(HandlersTest, OldHostEvaluatesTheMessageCall) {
    context.hostVersion = 0x04FF;
    context.messageHandlerMethod = {"OnMessage", 0};
    HandleServerMessage(context, nullptr, 208, 1, 16, "Invalid \"t\"");
    ASSERT_EQ(host.evaluated.size(), 1u);
    EXPECT_EQ(host.evaluated[0], "OnMessage(208;1;16;\"Invalid 't'\")");
}

// ---- ReportPluginMessage ---------------------------------------------------------------------
TEST_F(HandlersTest, PluginMessageWithoutMethodsIsAnAlertUnlessSilent) {
    // No method is set, so this takes the alert road; kSeverityError appears there as the name
    // "severity 12".
    ReportPluginMessage(context, 1047, kSeverityError);
    ReportPluginMessage(context, 1071, kSeveritySilent);
    ASSERT_EQ(tb::RecordedAlerts().size(), 1u) << "severity 0 (1071) is silent";
    EXPECT_EQ(tb::RecordedAlerts()[0].params,
              (std::array<std::string, 4>{"1047", "severity 12", "message 1047", ""}));
    EXPECT_EQ(trace.size(), 2u) << "both are traced as messages";
    // Plug-in messages have no server state, and -1 stands in its place.
    EXPECT_EQ(trace[1].rfind("message 1071 state -1 severity 0", 0), 0u) << trace[1];
}

TEST_F(HandlersTest, OnlyAnErrorMethodTakesTheErrorRoute) {
    context.errorHandlerMethod = {"OnError", 7};
    // The third parameter is taken from the Toolbox's last error, so both errors are brought to 0
    // first. The call then shows -1, the value for no error.
    tb::DisposeHandle(tb::NewHandle(1));              // memory error 0
    (void)tb::GetIndString(13264, 1);                 // resource error 0
    ReportPluginMessage(context, 1049, kSeverityError);
    ASSERT_EQ(host.methodCalls.size(), 1u);
    EXPECT_EQ(host.methodCalls[0].params,
              (std::vector<std::string>{"9:1049", "9:12", "9:-1", "24:255:message 1049", "9:0"}));
}

// The failed allocation leaves -108 as the memory error, and the report must come right after it,
// since a later successful Toolbox call could clear the value.
TEST_F(HandlersTest, ErrorRouteCarriesTheToolboxError) {
    context.errorHandlerMethod = {"OnError", 7};
    tb::testing::FailNthAllocation(1);
    EXPECT_EQ(tb::NewHandle(8), tb::kNullHandle);
    ReportPluginMessage(context, 1006, kSeverityError);
    ASSERT_EQ(host.methodCalls.size(), 1u);
    EXPECT_EQ(host.methodCalls[0].params[2], "9:-108") << "the memory error is the operating-system error";
}

// The message method wins when both are set. The parameters then follow its order, with state -1
// before severity 12, and the error method is not called.
TEST_F(HandlersTest, AMessageMethodTakesPluginMessagesEvenWithAnErrorMethod) {
    context.errorHandlerMethod = {"OnError", 7};
    context.messageHandlerMethod = {"OnMessage", 8};
    ReportPluginMessage(context, 1046, kSeverityError);
    ASSERT_EQ(host.methodCalls.size(), 1u);
    EXPECT_EQ(host.methodCalls[0].number, 8);
    EXPECT_EQ(host.methodCalls[0].params,
              (std::vector<std::string>{"9:1046", "9:-1", "9:12", "24:255:message 1046"}));
}

// ---- commands 1 and 2 ---------------------------------------------------------------------------
TEST_F(HandlersTest, SetMethodAsksTheHostForItsNumber) {
    // Only OnError is known to the fake host; any other name is answered with 0.
    host.methods = {{"OnError", 7}};
    RunSetMethod(1, "OnError");
    EXPECT_EQ(context.errorHandlerMethod.name, "OnError");
    EXPECT_EQ(context.errorHandlerMethod.number, 7);
    RunSetMethod(1, "NoSuchMethod");
    EXPECT_EQ(context.errorHandlerMethod.number, 7) << "an unknown name keeps the previous method";
    ASSERT_EQ(host.methodCalls.size(), 1u) << "1066 reaches the error method still in force";
    EXPECT_EQ(host.methodCalls[0].params[0], "9:1066");
    // The message method is still unset, so message 1066 goes to the error method, which makes the
    // second recorded call.
    RunSetMethod(2, "NoSuchMethod");
    EXPECT_FALSE(context.messageHandlerMethod.isSet());
    EXPECT_EQ(host.methodCalls.size(), 2u);
    // An empty name is not looked up as a method but resets name and number, so no further 1066 is
    // expected.
    RunSetMethod(1, "");
    EXPECT_FALSE(context.errorHandlerMethod.isSet()) << "an empty name clears the method";
    EXPECT_EQ(context.errorHandlerMethod.number, 0);
}

// With neither method set, the failed lookup has no method to report to and 1066 appears as an
// alert.
TEST_F(HandlersTest, UnknownMethodWithoutAnyMethodIsAnAlert) {
    RunSetMethod(2, "NoSuchMethod");
    ASSERT_EQ(tb::RecordedAlerts().size(), 1u);
    EXPECT_EQ(tb::RecordedAlerts()[0].params[0], "1066");
}

// Calls on such a host are evaluated by name, so no number is needed and an unknown name is not
// noticed at this point.
TEST_F(HandlersTest, OldHostStoresTheNameWithoutAsking) {
    context.hostVersion = 0x0400;
    RunSetMethod(2, "Whatever");
    EXPECT_EQ(context.messageHandlerMethod.name, "Whatever");
    EXPECT_EQ(context.messageHandlerMethod.number, 0);
    EXPECT_EQ(host.CountOf(abi::HostService::GetMethodNumber), 0);
}

// Arguments are joined by semicolons, and an empty list still gets its parentheses.
TEST(MethodCallExpressionTest, NumbersPlainStringsQuoted) {
    const std::array<MethodArgument, 3> arguments = {std::int32_t{-5}, std::string("a b"), std::int32_t{0}};
    EXPECT_EQ(MethodCallExpression("M", arguments), "M(-5;\"a b\";0)");
    EXPECT_EQ(MethodCallExpression("M", {}), "M()");
}

// ---- through DB-Library's callbacks ----------------------------------------------------------
TEST(HandlerCallbacksTest, InstalledHandlersWorkOnTheProcessContext) {
    using testsupport::DbDouble;
    // The installed callbacks take no context argument and work on CurrentContext(), so this test
    // uses the process-wide context and must start from a new one.
    testsupport::ResetCurrentContext();
    testsupport::TestResourceFile resources;
    testsupport::AddCoreStringLists(resources, testsupport::DoubleLibraryFiles());
    // Set for the whole test, because the client library is loaded below; the previous value
    // returns when the object is destroyed.
    testsupport::ScopedSybase sybase("/opt/sybase");
    ASSERT_NE(DbDouble::Get().reset, nullptr);
    DbDouble::Get().reset();
    tb::ClearRecordedAlerts();
    PluginContext& context = CurrentContext();
    context.platformCode = 4;
    // Set by hand in place of a full start. It also makes the ResetCurrentContext at the end run
    // ShutdownPlugin, which it skips for an uninitialised context.
    context.state = PluginState::Initialised;
    // The raise functions below reach the plug-in's handlers only after this call has installed
    // them in the double.
    ASSERT_EQ(LoadClientLibrary(context), kLoadSucceeded);
    // The arguments are connection, severity, error number, operating-system error and text, so
    // 20018 is the error and 9 its severity.
    EXPECT_EQ(DbDouble::Get().raiseError(nullptr, 9, 20018, 0, "general"), INT_CANCEL);
    EXPECT_EQ(DbDouble::Get().raiseMessage(nullptr, 2812, 1, 16, "no such procedure"), 0);
    EXPECT_TRUE(tb::RecordedAlerts().empty()) << "20018 and 2812 stay silent";
    // Severity 10 lies above the 0 and 1 that are merely traced, so this message is the first of
    // the two expected alerts.
    EXPECT_EQ(DbDouble::Get().raiseMessage(nullptr, 5701, 1, 10, "Changed database"), 0);
    // The text passed here is empty, so the words checked in the alert must come from dberrstr.
    EXPECT_EQ(DbDouble::Get().raiseError(nullptr, 9, 20009, 0, ""), INT_CANCEL);
    const auto alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].id, 13268);
    EXPECT_EQ(alerts[1].id, 13267);
    EXPECT_EQ(alerts[1].params[3], "dbdouble error text") << "the text comes from dberrstr";
    // Runs while the resource file and SYBASE are still in place, since both objects are destroyed
    // only at the end of the test.
    testsupport::ResetCurrentContext();
}

}  // namespace
}  // namespace kivo
