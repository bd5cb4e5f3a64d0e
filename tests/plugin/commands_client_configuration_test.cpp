// Client configuration: the interfaces file's path below SYBASE, server
// names read from its section headers (command 122 and the server menu's
// file part) and command 121, with SYBASE pointed at a temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "commands_test_support.h"
#include "plugin/dblib/ClientConfiguration.h"
#include "plugin/dblib/ServerSources.h"

namespace kivo::commandstest {
namespace {

using testhost::AlertShown;

// Checks how server names are found, from single header lines up to command 122 and the menu
// filler, which read files on disk. The parser tests need only strings; the other tests build a
// folder tree, point SYBASE, FREETDSCONF and HOME at it, and run the commands against it. These
// settings belong to the whole process, so the fixture saves them first and puts them back
// afterwards. Command 121 returns just the path, and its length limit is one character tighter
// than the readers' limit.
constexpr int kInterfacesFile = 121, kListServers = 122;
// The tail is 12 characters long, which the path length test below relies on.
constexpr std::string_view kInterfacesTail = "/INI/SQL.INI";

TEST(ServerNameOfLine, SectionHeadersGiveNamesAndOtherLinesNothing) {
    struct Case {
        std::string read;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases = {
        {"[ALPHA]\r\n", "ALPHA"},
        {"[BETA]  \t \r\n", "BETA"},       // blanks and tabs after the header
        {"master=TCP,host,5000\r\n", std::nullopt},
        {"\r\n", std::nullopt},
        {"[\r\n", std::nullopt},           // only "[" after trimming
        {"[]\r\n", std::nullopt},          // an empty name
        {"[GAMMA]", "GAM"},                // no line end: the last two characters go all the same
        {" [DELTA]\r\n", std::nullopt},    // a header must start the line
    };
    // Two characters are cut from the end, blanks and tabs are trimmed, then the first and last
    // characters are dropped. "[ALPHA]\r\n" becomes "[ALPHA]" and then ALPHA, while "[GAMMA]"
    // becomes "[GAMM" and then GAM.
    for (const Case& c : cases) EXPECT_EQ(ServerNameOfLine(c.read), c.name) << "line \"" << c.read << "\"";
}

TEST(ServerNamesOf, EachFormatGivesItsServersInFileOrder) {
    struct Case {
        std::string text;
        ServerFileFormat format;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"[global]\n\ttds version = 5.0\n[ONE]\n\thost = a\n; [COMMENTED]\n  [ TWO ]  \r\n[]\n",
         ServerFileFormat::Sections, {"ONE", "TWO"}},
        {"# comment\nONE\n\tquery tcp ether a 1\n\nTWO 2 2\n\tmaster tcp ether b 2\n  indented\n",
         ServerFileFormat::Interfaces, {"ONE", "TWO"}},
        {"", ServerFileFormat::Sections, {}},
    };
    // In the sections format [global] holds settings and is not a server, and blanks around and
    // inside the brackets are dropped. In the interfaces format a name is the first word of a line
    // that is neither indented nor a comment, so "TWO 2 2" gives TWO.
    for (const Case& c : cases) EXPECT_EQ(ServerNamesOf(c.text, c.format), c.names) << c.text;
}

class ClientConfigurationTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        // Only variables that are set get saved, so TearDown can tell an unset variable from one
        // with an empty value.
        for (const char* name : {"SYBASE", "FREETDSCONF", "HOME"})
            if (const char* old = ::getenv(name)) oldEnvironment_.emplace_back(name, old);
        std::string pattern = (std::filesystem::temp_directory_path() / "kivo-config-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so the pattern must be
        // writable and holds the real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Only the files a test writes list servers: no FreeTDS file of this machine.
        ::unsetenv("FREETDSCONF");
        ::setenv("HOME", folder_.c_str(), 1);
        // The system-wide path is redirected into the temporary folder as well, otherwise servers
        // configured on the machine would appear in the lists.
        SetSystemFreeTdsConf(folder_ + "/system-freetds.conf");
        host.variables["servers"] = StringArray(31);
    }
    void TearDown() override {
        // All three are cleared first and the saved ones set again, so a variable that was unset
        // before the test ends up unset.
        for (const char* name : {"SYBASE", "FREETDSCONF", "HOME"}) ::unsetenv(name);
        for (const auto& [name, value] : oldEnvironment_) ::setenv(name.c_str(), value.c_str(), 1);
        // The path override outlives the fixture object, so it has to be undone for the tests that
        // follow.
        SetSystemFreeTdsConf(kSystemFreeTdsConf);
        std::filesystem::remove_all(folder_);
        CommandsTest::TearDown();
    }
    // A SYBASE folder (created below the temporary folder) whose interfaces file holds `text`.
    void Sybase(const std::string& sybase, const std::string& text) {
        std::filesystem::create_directories(sybase + "/INI");
        // Binary mode keeps the \r\n line ends exactly as written. The temporary stream closes at
        // the end of the statement, so the file is complete before a command reads it.
        std::ofstream(sybase + std::string(kInterfacesTail), std::ios::binary) << text;
        ::setenv("SYBASE", sybase.c_str(), 1);
    }

    std::string folder_;

private:
    std::vector<std::pair<std::string, std::string>> oldEnvironment_;
};

// The blanks after [BETA] and the comment line check that trimming and skipping also work when the
// text comes from a file.
constexpr const char* kTwoServers =
    "[ALPHA]\r\nmaster=TCP,alpha,5000\r\nquery=TCP,alpha,5000\r\n\r\n"
    "; a comment\r\n[BETA]   \r\nquery=TCP,beta,5001\r\n";

TEST_F(ClientConfigurationTest, ListServersAppendsEveryHeaderInFileOrder) {
    Sybase(folder_ + "/sybase", kTwoServers);
    Call(kListServers, {Str{"servers"}});
    EXPECT_EQ(StringElements("servers"), (std::vector<std::string>{"ALPHA", "BETA"}));
    Call(kListServers, {Str{"servers"}});
    // Names are compared only within one call, not with what the array already holds, so the
    // second call adds both again.
    EXPECT_EQ(StringElements("servers"), (std::vector<std::string>{"ALPHA", "BETA", "ALPHA", "BETA"}))
        << "existing elements stay: a second call lists every name twice";
}

TEST_F(ClientConfigurationTest, ListServersNeedsAStringArray) {
    Sybase(folder_ + "/sybase", kTwoServers);
    // The array has the wrong element kind on purpose: writing strings into it would corrupt its
    // contents, so the command must leave it at count 0.
    host.variables["numbers"] = testhost::ArrayValue(abi::ValueKind::LongArray, 0, std::vector<std::uint8_t>(4, 0));
    Call(kListServers, {Str{"numbers"}});
    EXPECT_EQ(testhost::ArrayCount(Variable("numbers")), 0) << "a long-integer array gets nothing";
}

TEST_F(ClientConfigurationTest, WithoutSybaseThereIsNoPathAndMessage1038) {
    ::unsetenv("SYBASE");
    EXPECT_EQ(Call(kInterfacesFile, {}).string, "");
    Call(kListServers, {Str{"servers"}});
    EXPECT_TRUE(AlertShown(kMsgNoInterfacesFile)) << "command 122 reports 1038";
    // HOME and the system path lead into a folder without configuration files, so no other source
    // can supply a name here.
    EXPECT_EQ(testhost::ArrayCount(Variable("servers")), 0);
}

TEST_F(ClientConfigurationTest, PathOf255CharactersIsReadButNotReturned) {
    // The folder may take 255 - 12 = 243 characters. With a temporary folder of 20 characters, the
    // slash and 222 letters make up the rest.
    const std::size_t sybaseLength = 255 - kInterfacesTail.size();
    const std::string sybase = folder_ + "/" + std::string(sybaseLength - folder_.size() - 1, 's');
    ASSERT_EQ(sybase.size() + kInterfacesTail.size(), 255u);
    Sybase(sybase, kTwoServers);
    // At exactly 255 characters the two limits give different answers: command 121 returns
    // nothing, yet command 122 still opens the file and lists both servers.
    EXPECT_EQ(Call(kInterfacesFile, {}).string, "") << "command 121 takes paths shorter than 255 characters";
    Call(kListServers, {Str{"servers"}});
    EXPECT_EQ(StringElements("servers").size(), 2u) << "the readers take paths shorter than 256";

    const std::string shorter = folder_ + "/short";
    Sybase(shorter, kTwoServers);
    EXPECT_EQ(Call(kInterfacesFile, {}).string, shorter + "/INI/SQL.INI");
}

TEST_F(ClientConfigurationTest, WithoutSqlIniTheInterfacesFileAndFreeTdsFilesAreRead) {
    // The folder gets no INI/SQL.INI, which makes the readers turn to the other files.
    std::filesystem::create_directories(folder_ + "/sybase");
    std::ofstream(folder_ + "/sybase/interfaces") << "CLASSIC\n\tquery tcp ether h 1\nSHARED\n\tquery tcp ether h 2\n";
    std::ofstream(folder_ + "/freetds.conf") << "[global]\n[shared]\n\thost = h\n[FROMCONF]\n";
    std::ofstream(folder_ + "/.freetds.conf") << "[FROMHOME]\n";
    // The lower-case fromhome repeats a name from the home file, just as [shared] repeats SHARED.
    // The first spelling found is the one that is kept.
    std::ofstream(folder_ + "/system-freetds.conf") << "[FROMSYSTEM]\n[fromhome]\n";
    ::setenv("SYBASE", (folder_ + "/sybase").c_str(), 1);
    ::setenv("FREETDSCONF", (folder_ + "/freetds.conf").c_str(), 1);
    Call(kListServers, {Str{"servers"}});
    EXPECT_EQ(StringElements("servers"), (std::vector<std::string>{"CLASSIC", "SHARED", "FROMCONF", "FROMHOME", "FROMSYSTEM"}))
        << "in the client's order, a name found again (in any case) left out";
    // A missing SQL.INI is not reported as long as the other files can be read.
    EXPECT_FALSE(AlertShown(kMsgNoInterfacesFile));

    std::vector<std::string> items;
    // The callback gets a view, and emplace_back copies it into a string of its own, so the list
    // stays valid after the call.
    EXPECT_EQ(FillServerNames(context, [&](std::string_view name) { items.emplace_back(name); }), 0);
    EXPECT_EQ(items, StringElements("servers")) << "the login dialog's menu lists the same servers";
}

TEST_F(ClientConfigurationTest, MenuFillingReportsAMissingFileAndSucceedsAtTheEnd) {
    std::vector<std::string> items;
    const auto append = [&](std::string_view name) { items.emplace_back(name); };

    ::setenv("SYBASE", folder_.c_str(), 1);  // no INI/SQL.INI below it
    EXPECT_NE(FillServerNames(context, append), 0) << "the file system's error when the file cannot be opened";
    EXPECT_TRUE(AlertShown(kMsgNoInterfacesFile));
    EXPECT_TRUE(items.empty());

    // The alert from the failed attempt must be cleared, or the final check that no alert was
    // shown would fail.
    tb::ClearRecordedAlerts();
    Sybase(folder_ + "/sybase", kTwoServers);
    EXPECT_EQ(FillServerNames(context, append), 0) << "the end of the file is success";
    EXPECT_EQ(items, (std::vector<std::string>{"ALPHA", "BETA"}));
    EXPECT_FALSE(AlertShown(kMsgNoInterfacesFile) || AlertShown(kMsgInterfacesFileUnreadable));
}

}  // namespace
}  // namespace kivo::commandstest
