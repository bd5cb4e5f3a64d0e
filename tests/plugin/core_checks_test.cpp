// The handle checks with their messages, and the wrapper pattern that
// dispatch runs around every handler: cleared results, validation by the
// command table, failure values, and the order of the trace hooks.
#include <array>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/Dispatch.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/ui/TraceHooks.h"
#include "toolbox/Alerts.h"

namespace kivo {
namespace {

using testsupport::TestResourceFile;

// Only the address of this variable matters: it is a recognisable DBPROCESS pointer that the tests
// compare and never look into.
int gFakeConnection = 0;
DBPROCESS* const kDbproc = reinterpret_cast<DBPROCESS*>(&gFakeConnection);

// Builds one record of each kind that the checks must tell apart: a login, a connection that is
// registered and carries kDbproc, and a link. The signature at the start of a block marks its
// kind. Blocks from NewRecord go into owned, and TearDown releases them from there.
class ChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::AddCoreStringLists(resources, testsupport::DoubleLibraryFiles());
        // The registry must exist before RegisterConnection can add an entry to it further down.
        context.connectionRegistry = NewConnectionRegistry();
        tb::ClearRecordedAlerts();
        login = NewRecord(kLoginSignature, sizeof(LoginRecord));
        connection = NewRecord(kProcSignature, sizeof(ProcRecord));
        {
            // The inner scope ends the lock before RegisterConnection works on the same record.
            RecordLock<ProcRecord> record(connection);
            record->dbproc = kDbproc;
        }
        ASSERT_TRUE(RegisterConnection(context, connection, login));
        // Only the signature of this block is filled in, which is enough for CheckLink to accept
        // it.
        link = NewRecord(kLinkSignature, 64);
    }
    void TearDown() override {
        tb::DisposeHandle(context.connectionRegistry);
        // Handles from StaleHandle are not in this list, because they were already disposed of
        // when they were made.
        for (tb::Handle h : owned) tb::DisposeHandle(h);
    }

    // Writes the signature into the first four bytes, so size must be at least four. The fixture
    // keeps ownership; a test must not dispose of the handle itself.
    tb::Handle NewRecord(std::uint32_t signature, std::size_t size) {
        const tb::Handle h = tb::NewHandle(size);
        tb::HandleLock lock(h);
        std::memcpy(lock.data(), &signature, sizeof signature);
        owned.push_back(h);
        return h;
    }
    // Gives a handle whose block once carried a proper signature but has been released. A check
    // must therefore notice that the handle is dead, whatever signature it had. The handle must
    // not be added to owned, or it would be disposed of twice.
    tb::Handle StaleHandle(std::uint32_t signature, std::size_t size) {
        const tb::Handle h = tb::NewHandle(size);
        {
            tb::HandleLock lock(h);
            std::memcpy(lock.data(), &signature, sizeof signature);
        }
        tb::DisposeHandle(h);
        return h;
    }
    // The plug-in message numbers shown so far (alert 13268, parameter 1).
    static std::vector<int> Messages() {
        std::vector<int> numbers;
        // Alerts with another id are skipped. The first parameter has to be numeric text, since
        // std::stoi throws on anything else.
        for (const tb::RecordedAlert& alert : tb::RecordedAlerts())
            if (alert.id == 13268) numbers.push_back(std::stoi(alert.params[0]));
        return numbers;
    }

public:
    TestResourceFile resources;
    PluginContext context;
    tb::Handle login = 0, connection = 0, link = 0;
    std::vector<tb::Handle> owned;
};

TEST_F(ChecksTest, CheckConnectionCases) {
    // Three near misses: the right signature without a registry entry, the signature of a closed
    // record, and the right signature in a block that has been released.
    const tb::Handle unregistered = NewRecord(kProcSignature, sizeof(ProcRecord));
    const tb::Handle closed = NewRecord(kClosedSignature, sizeof(ProcRecord));
    const tb::Handle stale = StaleHandle(kProcSignature, sizeof(ProcRecord));
    struct Case {
        const char* what;
        tb::Handle handle;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"registered connection", connection, true}, {"null handle", tb::kNullHandle, false},
        {"login record", login, false},             {"link record", link, false},
        {"unregistered 'Proc'", unregistered, false}, {"closed record", closed, false},
        {"released block", stale, false},
    };
    for (const Case& c : cases) {
        // Each handle is tried with and without reporting: the returned pointer must be the same
        // both times, and only the message may differ.
        for (bool report : {false, true}) {
            tb::ClearRecordedAlerts();
            DBPROCESS* found = CheckConnection(context, c.handle, report);
            EXPECT_EQ(found, c.passes ? kDbproc : nullptr) << c.what;
            // A message is due only when the handle fails and reporting is on. A registered
            // connection checked with report set, for example, expects an empty list.
            const std::vector<int> expected = !c.passes && report ? std::vector<int>{1047} : std::vector<int>{};
            EXPECT_EQ(Messages(), expected) << c.what << (report ? " with" : " without") << " report";
        }
    }
}

TEST_F(ChecksTest, CheckLoginAndLinkReportTheirOwnMessages) {
    EXPECT_TRUE(CheckLogin(context, login, true));
    EXPECT_FALSE(CheckLogin(context, connection, false));
    EXPECT_TRUE(Messages().empty()) << "a quiet CheckLogin reports nothing";
    EXPECT_FALSE(CheckLogin(context, StaleHandle(kLoginSignature, sizeof(LoginRecord)), true));
    EXPECT_TRUE(CheckLink(context, link));
    EXPECT_FALSE(CheckLink(context, login));
    // The alerts were not cleared on the way, so the list covers the whole test in order: 1046 for
    // the released login, then 1048 for the login given as a link. The checks that pass and the
    // quiet failure add nothing.
    EXPECT_EQ(Messages(), (std::vector<int>{1046, 1048}));
}

TEST_F(ChecksTest, EmptyHandleAndTextBlockReport1049) {
    // Zero filled, so the handle field inside the text block starts as the null handle and the
    // first CheckTextBlock must fail.
    std::array<std::uint8_t, abi::kTextBlockSize> text{};
    EXPECT_TRUE(CheckHandleNotEmpty(context, login));
    EXPECT_FALSE(CheckHandleNotEmpty(context, tb::kNullHandle));
    EXPECT_FALSE(CheckHandleNotEmpty(context, StaleHandle(0, 8)));
    EXPECT_FALSE(CheckTextBlock(context, text.data()));
    // The login record serves here only as a live block that is not empty; its kind plays no part
    // in this check.
    abi::Put32(text.data() + abi::kTextBlockHandle, login);
    EXPECT_TRUE(CheckTextBlock(context, text.data()));
    // One message each for the null handle, the released handle and the text block with the null
    // handle.
    EXPECT_EQ(Messages(), (std::vector<int>{1049, 1049, 1049}));
}

// ---- the wrapper pattern -----------------------------------------------------------------------
// Storage for one command's arguments and result, as a host lays them out.
struct HostCall {
    // Each row has room for the largest length-prefixed string: one length byte and up to 255
    // characters. There must be at least as many rows as ArgumentPointers has entries, because the
    // constructor pairs them by index.
    std::array<std::array<std::uint8_t, 256>, 10> storage{};
    ArgumentPointers args{};
    abi::ResultSlot result{};
    std::array<std::uint8_t, 256> resultString{};
    std::array<std::uint8_t, abi::kTextBlockSize> resultText{};

    // Points every argument at its own row of this object. A copy would still point at the rows of
    // the original, so a HostCall is used in place and not copied.
    HostCall() {
        for (std::size_t i = 0; i < args.size(); ++i) args[i] = storage[i].data();
    }
    void SetHandle(int i, tb::Handle h) { abi::Put32(storage[static_cast<std::size_t>(i)].data(), h); }
    void SetLong(int i, std::int32_t v) { abi::Put32(storage[static_cast<std::size_t>(i)].data(), v); }
};

// Stands in for a command's real work and records whether it ran and which DBPROCESS it was given.
// The state is static because Handler is called without an object, so it has to be reset before
// each run.
struct HandlerProbe {
    static inline int runs = 0;
    static inline DBPROCESS* dbproc = nullptr;
    static void Handler(CommandCall& call) {
        ++runs;
        dbproc = call.dbproc();
    }
    static void Reset() { runs = 0, dbproc = nullptr; }
};

class WrapperTest : public ChecksTest {
protected:
    // Runs a command through the real checks with the probe as its handler. The probe and the
    // alerts are cleared first, so runs, dbproc and Messages() describe the latest call only, even
    // when a test calls Run several times.
    void Run(int selector, HostCall& host) {
        HandlerProbe::Reset();
        tb::ClearRecordedAlerts();
        // The result of FindCommand is dereferenced at once, so the selector must be one that the
        // command table holds.
        CommandCall call(context, *FindCommand(selector), host.args, host.args.data(), &host.result);
        RunCommand(call, HandlerProbe::Handler);
    }
};

TEST_F(WrapperTest, FailedChecksStoreTheTableFailureValue) {
    struct Case {
        int selector;
        // A pointer to a fixture member, so that a row can name the record to use; this->*c.handle
        // reads it from the running test.
        tb::Handle ChecksTest::*handle;
        std::int32_t expected;
        std::vector<int> messages;
    };
    const std::vector<Case> cases = {
        {20, &ChecksTest::login, -1, {1047}},  // SybColType given a login record: a connection is required
        {21, &ChecksTest::link, -1, {1047}},   // SybCount
        {42, &ChecksTest::login, -2, {1047}},  // SybRowType
        {23, &ChecksTest::login, 1, {}},       // SybDead: quiet check, failure value 1
        {5, &ChecksTest::link, 0, {1046}},     // SybOpen given a link
        {72, &ChecksTest::connection, 0, {1048}},  // SybLinkNextRow given a connection
    };
    for (const Case& c : cases) {
        HostCall host;
        host.SetHandle(0, this->*c.handle);
        // A value that no row expects, so a slot that was never written cannot pass for a failure
        // value.
        host.result.number = 12345;
        Run(c.selector, host);
        EXPECT_EQ(HandlerProbe::runs, 0) << "command " << c.selector << " must not run its work";
        EXPECT_EQ(host.result.number, c.expected) << "failure value of command " << c.selector;
        EXPECT_EQ(Messages(), c.messages) << "messages of command " << c.selector;
    }
}

TEST_F(WrapperTest, CommandWithoutFailureValueLeavesTheSlot) {
    HostCall host;
    host.SetHandle(0, login);
    host.result.number = 777;
    Run(11, host);  // SybClose: no result
    EXPECT_EQ(host.result.number, 777) << "a command without failure value must not write its slot";
    EXPECT_EQ(Messages(), std::vector<int>{1047});
}

TEST_F(WrapperTest, StringResultIsClearedAndStaysEmptyOnFailure) {
    HostCall host;
    // A length byte of 3 followed by the characters of "old". Setting the length byte to 0 is
    // enough to empty such a string, and that byte is what the test reads.
    host.resultString = {3, 'o', 'l', 'd'};
    host.result.string = host.resultString.data();
    host.SetHandle(0, tb::kNullHandle);
    // Filled with 99 beforehand, so that the 0 expected below can only have been written by the
    // command.
    host.SetLong(2, 99);
    Run(112, host);  // SybTabSource: S result, out table number
    EXPECT_EQ(host.resultString[0], 0) << "the string result must be emptied";
    EXPECT_EQ(abi::Get32(host.storage[2].data()), 0) << "the out table number becomes 0 on failure";
}

TEST_F(WrapperTest, TextResultGetsLengthZeroAndNewHandle) {
    HostCall host;
    // An old length of 5 makes the clearing visible.
    abi::Put16(host.resultText.data(), 5);
    host.result.text = host.resultText.data();
    host.SetHandle(0, login);
    Run(87, host);  // SybQueryClauseText: handle must not be empty
    EXPECT_EQ(HandlerProbe::runs, 1);
    EXPECT_EQ(abi::Get16(host.resultText.data()), 0) << "text length cleared";
    const tb::Handle text = abi::GetU32(host.resultText.data() + abi::kTextBlockHandle);
    EXPECT_TRUE(tb::IsValidHandle(text)) << "a new empty handle is given";
    EXPECT_EQ(tb::GetHandleSize(text), 0u);
    // The command created this handle for the host, so the test, acting as the host, has to
    // release it. It is not in owned.
    tb::DisposeHandle(text);
}

TEST_F(WrapperTest, LoginOrConnectionAcceptsBothAndReports1047ForNeither) {
    HostCall host;
    host.SetHandle(0, login);
    Run(60, host);
    EXPECT_EQ(HandlerProbe::runs, 1) << "a login record passes";
    // A login has no DBPROCESS, so the handler runs with a null one and cannot take it for
    // granted.
    EXPECT_EQ(HandlerProbe::dbproc, nullptr);
    host.SetHandle(0, connection);
    Run(60, host);
    // The count is 1 and not 2 because Run resets the probe before each call.
    EXPECT_EQ(HandlerProbe::runs, 1) << "a connection passes";
    EXPECT_EQ(HandlerProbe::dbproc, kDbproc) << "the handler receives the validated DBPROCESS";
    host.SetHandle(0, link);
    host.result.number = 9;
    Run(60, host);
    EXPECT_EQ(HandlerProbe::runs, 0);
    EXPECT_EQ(host.result.number, 0);
    EXPECT_EQ(Messages(), std::vector<int>{1047}) << "neither kind reports the connection message";
}

TEST_F(WrapperTest, TextBlockIsCheckedAfterTheConnection) {
    HostCall host;
    host.SetHandle(0, connection);  // text block of argument 1 has a null handle
    host.result.number = 5;
    Run(6, host);
    EXPECT_EQ(HandlerProbe::runs, 0);
    EXPECT_EQ(host.result.number, 0);
    // The connection passed, so 1047 is absent; the null handle in the text block alone stopped
    // the command.
    EXPECT_EQ(Messages(), std::vector<int>{1049});
}

TEST_F(WrapperTest, QueryDocumentHandleIsCheckedOnlyWhenNotZero) {
    HostCall host;
    host.SetHandle(0, login);
    // Argument 3 is still zero from the initial storage, which stands for no document.
    Run(85, host);
    EXPECT_EQ(HandlerProbe::runs, 1) << "no document (0) passes";
    host.SetHandle(3, StaleHandle(0, 16));
    Run(85, host);
    EXPECT_EQ(HandlerProbe::runs, 0) << "a released document handle fails";
    EXPECT_EQ(Messages(), std::vector<int>{1049});
}

// A handler that throws (the C heap ran out inside a std::string, say) is
// answered like any refused command: the failure value, the message that
// says why, the result line; nothing leaves the entry point.
TEST_F(WrapperTest, ThrowingWorkAnswersTheFailureValueWithItsMessage) {
    struct Case {
        const char* what;
        // The lambdas used as handlers capture nothing; each only throws the exception its row is
        // about.
        CommandHandler handler;
        int message;
    };
    const std::vector<Case> cases = {
        {"bad_alloc", [](CommandCall&) { throw std::bad_alloc(); }, 1006},
        {"length_error", [](CommandCall&) { throw std::length_error("too long"); }, 1003},
    };
    for (const Case& c : cases) {
        std::vector<std::string> events;
        // The watcher writes into events by reference, so it has to be removed before events goes
        // out of scope.
        testing::WatchTrace([&](const std::string& e) { events.push_back(e); });
        HostCall host;
        host.SetHandle(0, connection);
        host.SetLong(2, 99);
        tb::ClearRecordedAlerts();
        // Built here because Run would pass the probe instead of the throwing handler. The result
        // slot is handed over by address, so the string pointer stored in it below still reaches
        // the command.
        CommandCall call(context, *FindCommand(112), host.args, host.args.data(), &host.result);
        host.resultString = {3, 'o', 'l', 'd'};
        host.result.string = host.resultString.data();
        EXPECT_NO_THROW(RunCommand(call, c.handler)) << c.what;
        testing::WatchTrace(nullptr);
        EXPECT_EQ(host.resultString[0], 0) << c.what << ": the string result stays empty";
        EXPECT_EQ(abi::Get32(host.storage[2].data()), 0) << c.what << ": the out argument gets its failure value";
        EXPECT_EQ(Messages(), std::vector<int>{c.message}) << c.what;
        // Stops the test here if nothing was traced, because calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "result 112") << c.what << ": the result line is still written";
    }
}

TEST_F(WrapperTest, TraceHooksFrameTheCommand) {
    std::vector<std::string> events;
    testing::WatchTrace([&](const std::string& e) { events.push_back(e); });
    HostCall host;
    // Command 20 requires a connection, so a login record makes its check fail. Both hooks must
    // frame the command even though its work never runs.
    host.SetHandle(0, login);
    Run(20, host);
    testing::WatchTrace(nullptr);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "arguments 20") << "argument lines come first";
    EXPECT_EQ(events.back(), "result 20") << "the result line comes last, also after a failed check";
}

}  // namespace
}  // namespace kivo
