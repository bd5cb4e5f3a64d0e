// The debug window's log file as a whole command's trace reaches it: the
// blocks composed through the trace hooks (command name, argument lines,
// server message, result) land in the file byte for byte as the window
// shows them, every line ending in CR LF, and the log keeps what the
// window's 30000-character limit trims away. The login command's password
// never reaches the file.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/TraceHooks.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Resources.h"
#include "toolbox/Text.h"
#include "trace_test_support.h"

namespace kivo {
namespace {

// Arguments as the host passes them: one slot per argument.
class Arguments : public tracetest::ArgumentSlots<Arguments> {};

class TraceLogFile : public tracetest::TraceFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UseResources());
        folder_ = std::filesystem::temp_directory_path() /
                  ("kivo-trace-log-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "trace.txt").string();

        ASSERT_NO_FATAL_FAILURE(RegisterFakeConnection());
        OpenDebugText(trace());
        ASSERT_TRUE(trace().windowExists);
    }

    void TearDown() override {
        CloseDebugText(trace());
        DisposeFakeConnection();
        std::filesystem::remove_all(folder_);
    }

    TraceState& trace() { return TraceOf(context_); }

    // One command's block through the hooks, in the order dispatch calls them.
    void RunCommand(int selector, const Arguments& args, std::int32_t result) {
        abi::ResultSlot slot{};
        slot.number = result;
        CommandCall call(context_, *FindCommand(selector), args.first(), args.block(), &slot);
        TraceCommandName(context_, selector);
        TraceArguments(call);
        TraceResult(call);
    }

    std::string FileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string Conn() const { return std::to_string(static_cast<std::int32_t>(connection_)); }

    std::filesystem::path folder_;
    std::string path_;
};

// Every line ends with CR LF; no CR or LF stands alone.
void ExpectCrLfLines(const std::string& bytes) {
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line ends with CR LF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR without LF at " << i;
        }
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "an LF without CR at " << i;
        }
    }
}

TEST_F(TraceLogFile, HoldsTheWindowsTextAndEveryLaterBlockWithCrLf) {
    RunCommand(7, Arguments().Handle(connection_), 1);
    ASSERT_EQ(StartTraceLog(trace(), path_, false), LogStart::Started);
    RunCommand(8, Arguments().Handle(connection_), 2);
    TraceMessage(context_, connection_, 50001, 1, 16, "a loud failure");
    TraceMessage(context_, connection_, 0, 1, 0, "a quiet note");  // below the threshold of 1
    RunCommand(9, Arguments().Handle(connection_), 3);
    const std::string window(trace().text.chars());
    StopTraceLog(trace());

    const std::string expected = "\r\nSybSqlExec\r\nConnection (" + Conn() + ") available\r\nResult: SUCCEED (1)\r\n"
                                 "\r\nSybResults\r\nConnection (" + Conn() + ") available\r\nResult: NO_MORE_RESULTS (2)\r\n"
                                 "Server message\r\nConnection (" + Conn() + ") available\r\nMessage number: 50001\r\n"
                                 "State: 1\r\nSeverity: 16\r\nText: a loud failure\r\n"
                                 "\r\nSybNextRow\r\nConnection (" + Conn() + ") available\r\nResult: computeid 3\r\n";
    EXPECT_EQ(window, expected) << "the window's text";
    EXPECT_EQ(FileBytes(), window) << "the log holds the text from before it started and every later append";
    ExpectCrLfLines(FileBytes());
}

TEST_F(TraceLogFile, KeepsWhatTheWindowTrims) {
    ASSERT_EQ(StartTraceLog(trace(), path_, false), LogStart::Started);
    Arguments args;  // built in place: a copy would point into a freed temporary
    args.Handle(connection_);
    RunCommand(8, args, 1);
    const std::string block(trace().text.chars());  // the window was empty
    std::string everything = block;
    while (everything.size() <= kMaxTraceTextLength + 1000) {
        RunCommand(8, args, 1);
        everything += block;
    }
    StopTraceLog(trace());
    // Room is made for an append's characters; the line end that follows it
    // may pass the limit by its two characters until the next append.
    EXPECT_LE(trace().text.size(), kMaxTraceTextLength + kTraceLineEnd.size())
        << "the window keeps about 30000 characters";
    EXPECT_LT(trace().text.size(), everything.size()) << "the window was trimmed";
    EXPECT_EQ(FileBytes(), everything) << "the log keeps every block, trimmed or not";
    ExpectCrLfLines(FileBytes());
}

// Command 4 writes no argument lines: the user, the password and the server
// never reach the window, and the log file (a plain text file the user may
// pass on) copies nothing else.
TEST_F(TraceLogFile, TheLoginsPasswordNeverReachesTheLog) {
    ASSERT_EQ(StartTraceLog(trace(), path_, false), LogStart::Started);
    const std::string password = "pw-Zq81!secret";
    RunCommand(4, Arguments().String("someone").String(password).String("SERVER9"), 1234);
    StopTraceLog(trace());
    EXPECT_EQ(FileBytes(), "\r\nSybLogin\r\nResult: 1234\r\n");
    EXPECT_EQ(FileBytes().find(password), std::string::npos);
}

TEST_F(TraceLogFile, ClosingTheWindowEndsTheLogAndADisappearingWindowWritesNothing) {
    ASSERT_EQ(StartTraceLog(trace(), path_, false), LogStart::Started);
    RunCommand(21, Arguments().Handle(connection_), 5);
    CloseDebugText(trace());
    EXPECT_FALSE(IsTraceLogging(trace()));
    RunCommand(21, Arguments().Handle(connection_), 6);  // window closed: nothing composed
    EXPECT_EQ(FileBytes(), "\r\nSybCount\r\nConnection (" + Conn() + ") available\r\nResult: 5\r\n");
}

}  // namespace
}  // namespace kivo
