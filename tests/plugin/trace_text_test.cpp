// The debug window's text and log file: the 30000-character rule, style
// runs across trimming, the window's opening and closing, and the log
// file's copy of the text with CR LF line ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "param_names.h"
#include "plugin/core/PluginContext.h"
#include "plugin/ui/DebugText.h"
#include "plugin/ui/DebugTextLog.h"
#include "plugin/ui/DebugTextWindow.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Files.h"

namespace kivo {
namespace {

// A text of `length` characters with no carriage return, except those placed.
std::string Filler(std::size_t length, char c = 'x') { return std::string(length, c); }

struct TrimCase {
    const char* name;
    std::size_t before;           // length of the text before the append
    std::size_t crAt;             // position of the only carriage return (npos: none)
    std::size_t appended;
    std::size_t expectedDeleted;
};

class TraceTextTrimming : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TraceTextTrimming, DeletesUpToTheFirstLineEndPastTheExcess) {
    const TrimCase& c = GetParam();
    TraceState trace;
    std::string before = Filler(c.before);
    if (c.crAt != std::string::npos) before[c.crAt] = '\r';
    trace.text.Insert(before, kFacePlain);

    AppendTraceText(trace, Filler(c.appended, 'y'), kFacePlain, false);

    const std::string expected = before.substr(c.expectedDeleted) + Filler(c.appended, 'y');
    EXPECT_EQ(trace.text.size(), expected.size()) << c.name;
    EXPECT_EQ(trace.text.chars(), expected) << c.name << ": wrong characters kept";
}

constexpr std::size_t kNone = std::string::npos;
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceTextTrimming,
    ::testing::Values(
        // 10 below the limit, 20 more: the excess starts at 10; a CR there goes with the 10 before it.
        TrimCase{"cr at the excess", kMaxTraceTextLength - 10, 10, 20, 11},
        TrimCase{"cr after the excess", kMaxTraceTextLength - 10, 500, 20, 501},
        TrimCase{"cr before the excess only", kMaxTraceTextLength - 10, 9, 20, kMaxTraceTextLength - 10},
        TrimCase{"no cr at all", kMaxTraceTextLength - 10, kNone, 20, kMaxTraceTextLength - 10},
        TrimCase{"exactly up to the limit", kMaxTraceTextLength - 20, 5, 20, 0},
        TrimCase{"one append longer than the limit", 100, 50, kMaxTraceTextLength + 5, 100}),
    kivotest::NamedBy<&TrimCase::name>());

TEST(TraceText, EndLineAddsCrLfInTheCurrentFace) {
    TraceState trace;
    AppendTraceText(trace, "Result: ", kFaceBoldItalic, false);
    AppendTraceText(trace, "7", kFacePlain, true);
    EXPECT_EQ(trace.text.chars(), "Result: 7\r\n");
    ASSERT_EQ(trace.text.runs().size(), 2u) << "a bold-italic run and a plain run (the line end joins it)";
    EXPECT_EQ(trace.text.runs()[0].face, kFaceBoldItalic);
    EXPECT_EQ(trace.text.runs()[1].start, 8u);
    EXPECT_EQ(trace.text.runs()[1].face, kFacePlain);
}

TEST(TraceText, StyleRunsFollowTheTrimmedText) {
    TraceState trace;
    trace.text.Insert(Filler(kMaxTraceTextLength - 12), kFaceBold);  // deleted whole
    trace.text.Insert("\r\n", kFaceBold);
    trace.text.Insert("abcdefghij", kFaceItalic);                    // 10 characters survive
    AppendTraceText(trace, "tail", kFacePlain, false);
    // The excess (4) lies in the bold run; its CR is the first at position 4 or later.
    EXPECT_EQ(trace.text.chars(), "\nabcdefghijtail");
    ASSERT_EQ(trace.text.runs().size(), 3u);
    EXPECT_EQ(trace.text.runs()[0].start, 0u);
    EXPECT_EQ(trace.text.runs()[0].face, kFaceBold) << "the line feed left of the deleted line keeps its face";
    EXPECT_EQ(trace.text.runs()[1].start, 1u);
    EXPECT_EQ(trace.text.runs()[1].face, kFaceItalic);
    EXPECT_EQ(trace.text.runs()[2].start, 11u);
    EXPECT_EQ(trace.text.runs()[2].face, kFacePlain);
}

TEST(TraceWindowText, OpeningClearsTextAndSetsTheFourMainSwitches) {
    PluginContext context;
    context.hostVersion = 0x0700;
    TraceState trace;
    trace.severityThreshold = 5;
    trace.switches.statusNumber = true;
    trace.text.Insert("old", kFacePlain);

    OpenDebugWindow(context, trace);

    EXPECT_TRUE(trace.windowExists);
    EXPECT_TRUE(trace.windowRequested);
    EXPECT_TRUE(trace.text.empty());
    EXPECT_TRUE(trace.switches.arguments && trace.switches.results && trace.switches.errors &&
                trace.switches.messages)
        << "a new window traces arguments, results, errors and messages";
    EXPECT_FALSE(trace.switches.statusNumber);
    EXPECT_EQ(trace.severityThreshold, 5) << "the threshold outlives the window";

    AppendTraceText(trace, "kept", kFacePlain, false);
    OpenDebugWindow(context, trace);
    EXPECT_EQ(trace.text.chars(), "kept") << "command 94 on an open window changes nothing";

    CloseDebugWindow(trace);
    EXPECT_FALSE(trace.windowExists);
    EXPECT_FALSE(trace.windowRequested);
    EXPECT_TRUE(trace.text.empty());
}

TEST(TraceWindowText, AnOldHostOnlyRequestsTheWindow) {
    PluginContext context;
    context.hostVersion = 0x0400;
    TraceState trace;
    OpenDebugWindow(context, trace);
    EXPECT_TRUE(trace.windowRequested);
    EXPECT_FALSE(trace.windowExists) << "hosts below 0x0500 cannot run the window's process";
}

// ---- the log file ----------------------------------------------------------------

class TraceLog : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kivo-trace-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "trace.txt").string();
    }
    void TearDown() override {
        StopTraceLog(trace_);
        std::filesystem::remove_all(folder_);
    }
    std::string FileText() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder_;
    std::string path_;
    TraceState trace_;
};

TEST_F(TraceLog, HoldsTheTextBeforeAndEveryAppendAfterWithCrLf) {
    AppendTraceText(trace_, "SybOpen", kFaceBold, true);
    ASSERT_EQ(StartTraceLog(trace_, path_, false), LogStart::Started);
    AppendTraceText(trace_, "Result: ", kFaceBoldItalic, false);
    AppendTraceText(trace_, "5", kFacePlain, true);
    EndTraceLine(trace_);
    StopTraceLog(trace_);
    AppendTraceText(trace_, "after", kFacePlain, true);

    EXPECT_EQ(FileText(), "SybOpen\r\nResult: 5\r\n\r\n") << "the log stops with StopTraceLog";
    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path_, &type, &creator), 0);
    EXPECT_EQ(type, kLogFileType);
    EXPECT_EQ(creator, kLogFileCreator);
    EXPECT_FALSE(IsTraceLogging(trace_));
}

TEST_F(TraceLog, ReplacesATextFileAndAsksBeforeReplacingAnotherType) {
    ASSERT_EQ(tb::CreateFile(path_, kLogFileType, kLogFileCreator), 0);
    { std::ofstream(path_, std::ios::binary) << "previous log"; }
    ASSERT_EQ(StartTraceLog(trace_, path_, false), LogStart::Started);
    StopTraceLog(trace_);
    EXPECT_EQ(FileText(), "") << "a text file of that name is replaced without asking";

    ASSERT_EQ(tb::SetFileInfo(path_, tb::FourCC("Cont"), tb::FourCC("KVDB")), 0);
    EXPECT_EQ(StartTraceLog(trace_, path_, false), LogStart::AskToReplace);
    EXPECT_FALSE(IsTraceLogging(trace_));
    EXPECT_EQ(StartTraceLog(trace_, path_, true), LogStart::Started) << "replaced once the user agreed";
}

TEST_F(TraceLog, ClosingTheWindowStopsLogging) {
    PluginContext context;
    context.hostVersion = 0x0700;
    OpenDebugWindow(context, trace_);
    ASSERT_EQ(StartTraceLog(trace_, path_, false), LogStart::Started);
    CloseDebugWindow(trace_);
    EXPECT_FALSE(IsTraceLogging(trace_));
}

TEST_F(TraceLog, AFolderThatDoesNotExistFails) {
    EXPECT_EQ(StartTraceLog(trace_, (folder_ / "missing" / "trace.txt").string(), false), LogStart::Failed);
    EXPECT_FALSE(IsTraceLogging(trace_));
}

}  // namespace
}  // namespace kivo
