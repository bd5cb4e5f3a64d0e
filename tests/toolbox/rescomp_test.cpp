// The resource compiler: sources compiled and read back, and its errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ResourceCompiler.h"
#include "TempFolder.h"
#include "toolbox/Resources.h"

namespace {

// Item 4 is written in UTF-8: "Caf" e-acute, a blank, an en dash, "quoted".
const std::string kSource =
    "# A comment line.\n"
    "\n"
    "STR# 13256 \"Command names\"\n"
    "1: SybSetErrorMethod\n"
    "2:\n"
    "3:   two leading blanks, a tab\\there\\\\\n"
    "4: Caf\xC3\xA9 \xE2\x80\x93 \"quoted\"\n"
    "7: after a gap\n"
    "\n"
    "DATA 'SQL ' 13256 \"options\"\n"
    "00 01 0203\n"
    "# a comment inside the data\n"
    "FF\n"
    "END\n"
    "TEXT 'DLOG' 500 \"Login\"\n"
    "first line\n"
    "  second line\n"
    "END\n";

std::string Contents(tb::Handle h) {
    if (h == tb::kNullHandle) return "<none>";
    tb::HandleLock lock(h);
    return std::string(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(h));
}

// Runs a shell command and returns its exit status and combined output.
std::pair<int, std::string> RunCommand(const std::string& command) {
    std::string output;
    // Standard error is joined to standard output because the pipe carries only the latter, and
    // the tests look for error messages in the text.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return {-1, output};
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code: an exit with 1 has to be unpacked to give 1.
    // An end by signal has no exit code and becomes -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(RescompTest, CompiledSourceReadsBack) {
    tbtest::TempFolder folder;
    tbtest::WriteBytes(folder.File("a.r"), kSource);
    const std::string out = folder.File("out.rsrc");
    const auto [status, output] = RunCommand(std::string(RESCOMP_PATH) + " " + out + " " + folder.File("a.r"));
    ASSERT_EQ(status, 0) << output;

    const tb::RefNum ref = tb::OpenResFile(out, tb::Permission::Read);
    ASSERT_NE(ref, tb::kNoResFile) << "ResError " << tb::ResError();
    EXPECT_EQ(tb::GetIndString(13256, 1), "SybSetErrorMethod");
    EXPECT_EQ(tb::GetIndString(13256, 2), "") << "an empty item";
    // The source has three blanks after the colon; one is the separator, so two remain.
    EXPECT_EQ(tb::GetIndString(13256, 3), "  two leading blanks, a tab\there\\")
        << "one blank separates; escapes are replaced";
    // The two UTF-8 bytes C3 A9 become the single byte 8E, and the three bytes E2 80 93 become D0.
    EXPECT_EQ(tb::GetIndString(13256, 4), "Caf\x8E \xD0 \"quoted\"") << "UTF-8 becomes Mac OS Roman";
    EXPECT_EQ(tb::GetIndString(13256, 5), "") << "items skipped are empty";
    EXPECT_EQ(tb::GetIndString(13256, 6), "");
    EXPECT_EQ(tb::GetIndString(13256, 7), "after a gap");
    // The length 5 is needed because the data begins with a zero byte, where a plain literal would
    // end. The comment line between the hex lines adds no bytes.
    EXPECT_EQ(Contents(tb::GetResource(tb::FourCC("SQL "), 13256)), std::string("\x00\x01\x02\x03\xFF", 5));
    // Lines are joined by a carriage return with none after the last, and the leading blanks of a
    // text line are kept.
    EXPECT_EQ(Contents(tb::GetResource(tb::FourCC("DLOG"), 500)), "first line\r  second line");
    tb::CloseResFile(ref);
}

TEST(RescompTest, ErrorsNameFileAndLine) {
    tbtest::TempFolder folder;
    // Starting at item 2 is allowed, as gaps are filled with empty items. Going back to item 1 on
    // the third line is the error.
    tbtest::WriteBytes(folder.File("bad.r"), "STR# 1 \"x\"\n2: a\n1: c\n");
    const std::string out = folder.File("out.rsrc");
    const auto [status, output] = RunCommand(std::string(RESCOMP_PATH) + " " + out + " " + folder.File("bad.r"));
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find(folder.File("bad.r") + ":3: "), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(out)) << "no output after an error";
}

struct ErrorCase {
    const char* what;
    std::string source;
    // Counted from 1, with comment lines included. A missing END is reported at the line that
    // opens the block, not at the end of the source.
    int line;
    const char* message;  // a part of the expected message
};

TEST(RescompTest, SourceErrors) {
    const ErrorCase kCases[] = {
        {"items out of order", "STR# 1 \"x\"\n1: a\n3: c\n2: b\n", 4, "item 2 where item 4"},
        {"item repeated", "STR# 1 \"x\"\n1: a\n1: b\n", 3, "item 1 where item 2"},
        {"item too long", "STR# 1 \"x\"\n1: " + std::string(256, 'a') + "\n", 2, "at most 255"},
        {"character without a Mac form", "STR# 1 \"x\"\n1: snow \xE2\x98\x83\n", 2, "Mac OS Roman"},
        {"missing END", "DATA 'abcd' 1 \"x\"\n00\n", 1, "missing END"},
        {"odd hex", "DATA 'abcd' 1 \"x\"\n0\nEND\n", 2, "pairs"},
        {"bad hex", "DATA 'abcd' 1 \"x\"\nzz\nEND\n", 2, "not a hex byte"},
        {"unknown keyword", "# c\nRSRC 1\n", 2, "expected STR#"},
        {"item outside a list", "1: a\n", 1, "outside a STR# list"},
        {"short type", "TEXT 'abc' 1 \"x\"\nEND\n", 1, "four characters"},
        {"id out of range", "STR# 40000 \"x\"\n", 1, "resource number"},
        {"unknown escape", "STR# 1 \"x\"\n1: a\\q\n", 2, "unknown escape"},
        {"duplicate", "STR# 1 \"x\"\n1: a\nSTR# 1 \"y\"\n", 3, "already defined at src.r:1"},
    };
    for (const ErrorCase& c : kCases) {
        // A new compiler for each case, because many cases define resource number 1 and
        // definitions left from an earlier case could clash.
        tb::rescomp::ResourceCompiler compiler;
        EXPECT_FALSE(compiler.AddSource("src.r", c.source)) << c.what;
        const std::string prefix = "src.r:" + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(compiler.error().rfind(prefix, 0), 0u) << c.what << ": " << compiler.error();
        EXPECT_NE(compiler.error().find(c.message), std::string::npos) << c.what << ": " << compiler.error();
    }
}

TEST(RescompTest, DuplicatesAcrossFilesAreErrors) {
    tb::rescomp::ResourceCompiler compiler;
    ASSERT_TRUE(compiler.AddSource("one.r", "STR# 7 \"a\"\n1: x\n")) << compiler.error();
    EXPECT_FALSE(compiler.AddSource("two.r", "\nSTR# 7 \"b\"\n1: y\n"));
    EXPECT_EQ(compiler.error(), "two.r:2: resource 'STR#' 7 is already defined at one.r:1");
}

TEST(RescompTest, CrLfSourcesAndCountLittleEndian) {
    tb::rescomp::ResourceCompiler compiler;
    ASSERT_TRUE(compiler.AddSource("crlf.r", "STR# 2 \"n\"\r\n1: a\r\n2: b\r\n")) << compiler.error();
    ASSERT_EQ(compiler.entries().size(), 1u);
    // The count 2 is stored low byte first as 02 00, then come a length byte and the text for each
    // item: 01 a, 01 b, six bytes in all. The literal is split because a and b are hex digits and
    // would otherwise be read as part of the \x01 before them.
    EXPECT_EQ(compiler.entries()[0].data, std::string("\x02\x00\x01" "a\x01" "b", 6));
    EXPECT_EQ(compiler.entries()[0].name, "n");
}

}  // namespace
