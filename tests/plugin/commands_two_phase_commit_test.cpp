// Two-phase-commit commands 51, 52, 54 and 56 to 59 against dbdouble, and
// the adapter's own build_xact_string (a pure function of its arguments).
#include <dlfcn.h>

#include <array>
#include <string>

#include "commands_test_support.h"
#include "plugin/dblib/BrowseCommands.h"

namespace kivo::commandstest {
namespace {

using testhost::AlertShown;

// The selector numbers the tests hand to Call. The failure tests below show that the commands
// behind them do not share one failure value.
constexpr int kAbortXact = 51, kBuildXactString = 52, kCommitXact = 54, kRemoveXact = 56, kScanXact = 57,
              kStartXact = 58, kStatXact = 59;

// Adds nothing to CommandsTest; the separate name puts these tests in a suite of their own.
class TwoPhaseCommitTest : public CommandsTest {};

TEST_F(TwoPhaseCommitTest, StartGivesTheCommitIdAndStatTheStatusCharacter) {
    // Results are set before the calls because the double hands them back when a command reaches
    // the function; 42 must come out unchanged as the commit id.
    double_->setResult("start_xact", 42);
    double_->setResult("stat_xact", 'c');
    EXPECT_EQ(Call(kStartXact, {Handle{connection}, Str{"payroll"}, Str{"raise"}, Long{2}}).number, 42);
    EXPECT_NE(Log().find("start_xact(dbproc, \"payroll\", \"raise\", 2)"), std::string::npos) << Log();
    // stat_xact answers a character, and the command gives its code as a number, so the result is
    // compared with 'c' itself.
    EXPECT_EQ(Call(kStatXact, {Handle{connection}, Long{42}}).number, 'c');
}

TEST_F(TwoPhaseCommitTest, ServiceCallsGiveSucceedAsOneAndPassTheirArguments) {
    struct Case {
        int selector;
        const char* function;
        std::vector<Argument> arguments;
        const char* logged;
    };
    // The logged text pins the order of the arguments and shows the handle replaced by the dbproc.
    // The scan_xact row also shows that a negative id keeps its sign: -1 goes in and -1 is logged.
    const std::vector<Case> cases = {
        {kAbortXact, "abort_xact", {Handle{connection}, Long{7}}, "abort_xact(dbproc, 7)"},
        {kCommitXact, "commit_xact", {Handle{connection}, Long{7}}, "commit_xact(dbproc, 7)"},
        {kRemoveXact, "remove_xact", {Handle{connection}, Long{7}, Long{2}}, "remove_xact(dbproc, 7, 2)"},
        {kScanXact, "scan_xact", {Handle{connection}, Long{-1}}, "scan_xact(dbproc, -1)"},
    };
    for (const Case& c : cases) {
        // Empties the call log, so that a match can only come from this row's own call.
        double_->reset();
        // No result is set for this first call, so it relies on the double answering SUCCEED
        // unless told otherwise. The second call forces FAIL and must turn into 0.
        EXPECT_EQ(Call(c.selector, c.arguments).number, 1) << c.function << " succeeded";
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.function << ":\n" << Log();
        double_->setResult(c.function, FAIL);
        EXPECT_EQ(Call(c.selector, c.arguments).number, 0) << c.function << " failed";
    }
}

TEST_F(TwoPhaseCommitTest, InvalidConnectionGivesEachCommandsFailureValue) {
    // The failure value depends on the command: -1 for stat_xact, 0 for start_xact and
    // commit_xact.
    EXPECT_EQ(Call(kStatXact, {Handle{kStaleHandle}, Long{1}}).number, -1);
    EXPECT_EQ(Call(kStartXact, {Handle{kStaleHandle}, Str{"a"}, Str{"x"}, Long{1}}).number, 0);
    EXPECT_EQ(Call(kCommitXact, {Handle{kStaleHandle}, Long{1}}).number, 0);
    // Counts cannot be negative, so a sum of 0 proves that none of the three functions was reached
    // with the stale handle.
    EXPECT_EQ(CallCount("stat_xact") + CallCount("start_xact") + CallCount("commit_xact"), 0) << Log();
}

TEST_F(TwoPhaseCommitTest, BuildXactStringFillsTheOutArgumentAndTheResult) {
    // The name comes from the double, so this test covers only how the command hands text back.
    // How the name is composed is tested on the adapter below.
    double_->setText("build_xact_string", "7:COMMITS.raise");
    const Outcome outcome = Call(kBuildXactString, {Str{"raise"}, Str{"COMMITS"}, Long{7}, Str{"old contents"}});
    EXPECT_EQ(outcome.stringArg(3), "7:COMMITS.raise") << "the fourth argument receives the name";
    EXPECT_EQ(outcome.string, "7:COMMITS.raise") << "and so does the result";
    // The searched text stops before the fourth argument, which is the buffer that receives the
    // name.
    EXPECT_NE(Log().find("build_xact_string(\"raise\", \"COMMITS\", 7, "), std::string::npos) << Log();
}

TEST_F(TwoPhaseCommitTest, BuildXactStringWithoutTheFunctionReports1070) {
    // A null table entry stands for a client library that lacks the function. The command must
    // report that instead of calling through the pointer.
    table.build_xact_string = nullptr;
    const Outcome outcome = Call(kBuildXactString, {Str{"raise"}, Str{"COMMITS"}, Long{7}, Str{""}});
    EXPECT_TRUE(AlertShown(kMsgMissingClientFunction));
    EXPECT_EQ(outcome.string, "");
}

// The adapter, loaded as the plug-in loads it.
class AdapterXactStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here rather than at the first call, and
        // RTLD_LOCAL keeps the adapter's names from resolving symbols of libraries loaded later.
        library_ = ::dlopen(KIVO_LIB_DIR "/libkivodblib.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << "the adapter does not load: " << ::dlerror();
        void* entry = ::dlsym(library_, "build_xact_string");
        ASSERT_NE(entry, nullptr);
        build_ = reinterpret_cast<void (*)(char*, char*, DBINT, char*)>(entry);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, and library_ is still null if
        // the load itself was what failed.
        if (library_ != nullptr) ::dlclose(library_);
    }
    std::string Build(const char* xact, const char* service, DBINT commid) {
        // build_ is not told the size of the buffer, so it must be large enough for the longest
        // name a test asks for. Zero filling makes it read as an empty string if nothing is
        // written.
        std::array<char, 600> result{};
        // The casts only satisfy the C signature. The arguments are string literals, so the
        // function must not write through them.
        build_(const_cast<char*>(xact), const_cast<char*>(service), commid, result.data());
        return result.data();
    }

private:
    void* library_ = nullptr;
    void (*build_)(char*, char*, DBINT, char*) = nullptr;
};

TEST_F(AdapterXactStringTest, NameCarriesCommitIdServiceAndTransaction) {
    // The transaction is passed first but comes last in the name: "raise", "COMMITS" and 17 give
    // the id, a colon, the service, a dot and the transaction.
    EXPECT_EQ(Build("raise", "COMMITS", 17), "17:COMMITS.raise");
    EXPECT_EQ(Build("raise", nullptr, 3), "3:DSCOMMIT.raise") << "no service names the default one";
    EXPECT_EQ(Build("raise", "", 3), "3:DSCOMMIT.raise") << "an empty service too";
}

}  // namespace
}  // namespace kivo::commandstest
