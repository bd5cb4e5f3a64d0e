// The entry point and the life cycle: initialisation and shutdown, the
// states that decide whether a command runs, the automatic load of the
// client library, the ignored and empty selectors, and SwapRsrcProc.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "plugin/core/EntryPoint.h"
#include "plugin/core/Handlers.h"
#include "toolbox/Alerts.h"

namespace kivo {
namespace {

using testsupport::DbDouble;
using testsupport::FakeHost;

using Block = std::array<void*, 12>;

// Drives RunEntryPoint the way a host does, on the context that CurrentContext gives. That context
// outlives each test, so it is reset both before and after. A test calls Initialise first, then
// sends commands, and may call Shutdown; the state kept in the context decides what each call
// does.
class LifeCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetCurrentContext();
        // FakeHost::Entry is a plain function without an object and finds its host through
        // Current(), so this must be set before Initialise.
        FakeHost::Current() = &host;
        testsupport::AddCoreStringLists(resources, testsupport::DoubleLibraryFiles());
        // reset is a pointer into the loaded double, so it must be known to be set before the next
        // line calls through it.
        ASSERT_NE(DbDouble::Get().reset, nullptr) << "dbdouble is not loadable";
        DbDouble::Get().reset();
        tb::ClearRecordedAlerts();
    }
    void TearDown() override {
        testsupport::ResetCurrentContext();
        FakeHost::Current() = nullptr;
    }

    // Puts the host entry into its slot and returns what was stored through data. A return of 0
    // means that nothing was stored, since data starts at 0.
    std::int32_t Initialise() {
        Block block{};
        block[abi::kHostEntryArgSlot] = reinterpret_cast<void*>(&FakeHost::Entry);
        std::int32_t data = 0;
        RunEntryPoint(context, abi::kInitialiseSelector, block.data(), &data, nullptr);
        return data;
    }
    void Shutdown() { RunEntryPoint(context, abi::kShutdownSelector, nullptr, nullptr, nullptr); }

    // Runs a command without arguments; the slot starts at `initial`.
    std::int32_t Command(int selector, std::int32_t initial = 12345) {
        Block block{};
        abi::ResultSlot result{};
        result.number = initial;
        RunEntryPoint(context, selector, block.data(), nullptr, &result);
        return result.number;
    }
    // Runs a command with one string argument.
    void StringCommand(int selector, const std::string& text) {
        std::array<std::uint8_t, 256> storage{};
        // The text goes over as a length byte and its characters, "OnError" as 7 and seven
        // characters, so it may have at most 255.
        storage[0] = static_cast<std::uint8_t>(text.size());
        std::copy(text.begin(), text.end(), storage.begin() + 1);
        Block block{};
        block[0] = storage.data();
        abi::ResultSlot result{};
        RunEntryPoint(context, selector, block.data(), nullptr, &result);
    }

    // True if at least one file is loaded, so a false answer proves that none of them is.
    bool AnyLibraryFileLoaded() const {
        for (void* library : context.libraryFiles)
            if (library != nullptr) return true;
        return false;
    }
    static std::string DoubleCalls() { return DbDouble::Get().calls(); }
    static std::vector<int> Messages() {
        std::vector<int> numbers;
        for (const tb::RecordedAlert& alert : tb::RecordedAlerts())
            if (alert.id == 13268) numbers.push_back(std::stoi(alert.params[0]));
        return numbers;
    }

    PluginContext& context = CurrentContext();
    FakeHost host;
    testsupport::TestResourceFile resources;
    testsupport::ScopedSybase sybase{"/opt/sybase"};
};

TEST_F(LifeCycleTest, InitialisationPreparesEverythingButTheLibrary) {
    // Left over on purpose, so that the check further down sees initialisation clear it.
    context.errorHandlerMethod = {"OldError", 4};
    EXPECT_EQ(Initialise(), 1) << "1 is stored through data";
    EXPECT_EQ(context.state, PluginState::Initialised);
    EXPECT_EQ(context.hostEntry, &FakeHost::Entry) << "the fourth pointer is the host entry";
    EXPECT_EQ(context.hostVersion, 0x0600);
    EXPECT_EQ(context.platformCode, 4) << "Linux reports the NT platform id";
    EXPECT_EQ(context.variablePrefix1, "vp1");
    EXPECT_EQ(context.pluginResFile, resources.ref()) << "the resource file current at initialisation";
    EXPECT_FALSE(context.errorHandlerMethod.isSet()) << "handler methods are cleared";
    EXPECT_EQ(context.options.dateOrder, "MDY");
    EXPECT_TRUE(context.cancelOnFlush) << "without 'SQL ' 13256 CancelOnFlush stays 1";
    ASSERT_TRUE(tb::IsValidHandle(context.connectionRegistry));
    EXPECT_EQ(tb::GetHandleSize(context.connectionRegistry), 4u) << "an empty registry";
    EXPECT_EQ(tb::GetHandleSize(context.methodCallBlock), 1820u);
    EXPECT_FALSE(AnyLibraryFileLoaded()) << "the client library is not loaded at initialisation";
    // An empty log shows that initialisation made no call to the client library either.
    EXPECT_EQ(DoubleCalls(), "");
}

TEST_F(LifeCycleTest, RealSizeComesFromGetInfo) {
    struct Case {
        std::int16_t answer;
        bool fails;
        bool tenBytes;
    };
    // An answer of 10 means ten bytes and 8 means not. In the third row the host answers 8 but
    // reports an error, so the answer is disregarded and ten bytes stay assumed.
    for (const Case& c : {Case{10, false, true}, Case{8, false, false}, Case{8, true, true}}) {
        host.realSize = c.answer;
        host.infoFails = c.fails;
        Initialise();
        EXPECT_EQ(context.realIs10Bytes, c.tenBytes) << "answer " << c.answer << (c.fails ? " with an error" : "");
        // Ends the cycle, so that the next row initialises from the start with its own host
        // answer.
        Shutdown();
    }
}

TEST_F(LifeCycleTest, OldHostGetsNoMethodCallBlock) {
    // Must be set before Initialise, which asks the host for its version while deciding whether to
    // create the block.
    host.version = 0x0400;
    Initialise();
    EXPECT_EQ(context.methodCallBlock, tb::kNullHandle);
}

TEST_F(LifeCycleTest, CancelOnFlushIsTheFirstByteOfThePluginResource) {
    // A single zero byte. It must be in the resource file before Initialise, which reads it;
    // without the resource the flag would be true, as the first test shows.
    resources.AddResource(tb::FourCC("SQL "), 13256, std::string(1, '\0'));
    Initialise();
    EXPECT_FALSE(context.cancelOnFlush);
}

TEST_F(LifeCycleTest, ShutdownDropsRegistryUnloadsAndForgetsHost) {
    Initialise();
    // Loads the library first, so that shutdown has something to free and the check on the library
    // files means something.
    ASSERT_EQ(Command(120), 1);
    // Copied before Shutdown so that the old handle can still be tested afterwards.
    const tb::Handle registry = context.connectionRegistry;
    Shutdown();
    EXPECT_EQ(context.state, PluginState::Uninitialised);
    EXPECT_FALSE(tb::IsValidHandle(registry)) << "the registry is disposed of";
    EXPECT_FALSE(AnyLibraryFileLoaded()) << "the library files are freed";
    EXPECT_EQ(context.hostEntry, nullptr);
    EXPECT_EQ(DbDouble::Get().callCount("dbexit"), 0) << "DB-Library's exit routine is not called";
}

TEST_F(LifeCycleTest, CommandsOutsideTheLifeCycleAreIgnored) {
    // Command 120 answers 1 when it runs, so an untouched 12345 shows that it did not.
    EXPECT_EQ(Command(120), 12345) << "before initialisation";
    EXPECT_EQ(Command(21), 12345);
    Initialise();
    Shutdown();
    EXPECT_EQ(Command(120), 12345) << "after shutdown";
    EXPECT_FALSE(AnyLibraryFileLoaded());
}

TEST_F(LifeCycleTest, IgnoredSelectorsHaveNoEffectAtAll) {
    Initialise();
    for (int selector : {-201, -202}) {
        EXPECT_EQ(Command(selector), 12345) << "selector " << selector;
        EXPECT_EQ(context.state, PluginState::Initialised) << "selector " << selector;
    }
    EXPECT_FALSE(AnyLibraryFileLoaded()) << "-201 and -202 must not load the client library";
}

TEST_F(LifeCycleTest, SelectorsOutsideTheTableWriteNothing) {
    Initialise();
    // 0 and 123 lie just outside the commands 1 to 122, and -3 is a negative number outside them
    // too.
    for (int selector : {0, 123, -3}) EXPECT_EQ(Command(selector), 12345) << "selector " << selector;
}

TEST_F(LifeCycleTest, EmptySelectorsWriteNothing) {
    Initialise();
    // Loads the library beforehand. Otherwise the calls of an automatic load could appear in the
    // log and blur the comparison of the calls before and after.
    ASSERT_EQ(Command(120), 1);
    const std::string callsBefore = DoubleCalls();
    EXPECT_EQ(Command(50), 12345);
    EXPECT_EQ(Command(93), 12345);
    EXPECT_EQ(DoubleCalls(), callsBefore) << "50 and 93 call nothing";
    EXPECT_EQ(FindHandler(50), nullptr);
    EXPECT_EQ(FindHandler(93), nullptr);
}

TEST_F(LifeCycleTest, CommandsOneTwoAndLoadRunWithoutAutomaticLoad) {
    // The names the fake host knows, with their method numbers. Commands 1 and 2 receive a name
    // and must store the matching number in the context.
    host.methods = {{"OnError", 7}, {"OnMessage", 8}};
    Initialise();
    StringCommand(1, "OnError");
    StringCommand(2, "OnMessage");
    EXPECT_EQ(context.errorHandlerMethod.number, 7);
    EXPECT_EQ(context.messageHandlerMethod.number, 8);
    EXPECT_FALSE(AnyLibraryFileLoaded()) << "commands 1 and 2 must not load the library";
    EXPECT_EQ(context.state, PluginState::Initialised);
    EXPECT_EQ(Command(120), 1) << "command 120 loads on its own";
    EXPECT_EQ(context.state, PluginState::LibraryLoaded);
    // Counts the calls since SetUp, so it also shows that commands 1 and 2 did not initialise the
    // client library.
    EXPECT_EQ(DbDouble::Get().callCount("dbinit"), 1);
}

TEST_F(LifeCycleTest, OtherCommandLoadsTheLibraryFirst) {
    Initialise();
    Command(3);
    EXPECT_EQ(context.state, PluginState::LibraryLoaded);
    EXPECT_EQ(DbDouble::Get().callCount("dbinit"), 1) << "command 3 triggers the load";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(LifeCycleTest, FailedAutomaticLoadReportsOnceAndStopsEverything) {
    // Takes the place of the fixture's /opt/sybase for the length of this test, so that the load
    // cannot succeed.
    testsupport::ScopedSybase noSybase(nullptr);
    Initialise();
    EXPECT_EQ(Command(21), 12345) << "the triggering command stops";
    EXPECT_EQ(context.state, PluginState::LibraryFailed);
    EXPECT_EQ(Messages(), std::vector<int>{1001});
    EXPECT_EQ(Command(120), 12345) << "after a failed load command 120 does nothing";
    EXPECT_EQ(Command(22), 12345);
    // The alerts are not cleared in between, so a single 1001 here means that commands 120 and 22
    // added no message.
    EXPECT_EQ(Messages(), std::vector<int>{1001}) << "later commands are ignored without a message";
    // The failed state holds for all commands that follow; the test leaves it by a shutdown and a
    // new initialisation.
    Shutdown();
    Initialise();
    EXPECT_EQ(context.state, PluginState::Initialised) << "initialisation starts again";
}

TEST(SwapRsrcProcTest, TrueForEveryTypeAndComplainsOnlyForOthers) {
    // The message list may already hold entries from other tests, so the checks compare with its
    // size at the start instead of with zero.
    const std::size_t before = tb::DebuggerMessages().size();
    EXPECT_EQ(SwapResource(tb::FourCC("SQL ")), 1);
    EXPECT_EQ(tb::DebuggerMessages().size(), before) << "'SQL ' resources swap silently";
    EXPECT_EQ(SwapResource(tb::FourCC("STR#")), 1);
    ASSERT_EQ(tb::DebuggerMessages().size(), before + 1);
    // The text is compared exactly, including its leading space and its spelling.
    EXPECT_EQ(tb::DebuggerMessages().back(), " ByteSawpping error");
}

TEST(HandlerTableTest, UnbuiltCommandsAreListed) {
    for (int selector = 1; selector <= 122; ++selector) {
        const bool empty = selector == 50 || selector == 93;
        // For a command that is not empty the two sides agree only if it either has a handler or
        // is listed as unbuilt, never both and never neither. Building a command therefore means
        // adding its handler and removing its unbuilt entry together.
        EXPECT_EQ(FindHandler(selector) != nullptr, !empty && !IsUnbuiltCommand(selector))
            << "selector " << selector << " needs a handler or an unbuilt entry";
    }
    EXPECT_NE(FindHandler(1), nullptr);
    EXPECT_NE(FindHandler(120), nullptr);
}

}  // namespace
}  // namespace kivo
