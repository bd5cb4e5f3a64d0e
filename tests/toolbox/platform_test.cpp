// Dynamic libraries, version information, the INI reader and the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "toolbox/Platform.h"

namespace {

// Tries the platform calls on real surroundings: a small probe library, the process's own
// environment and an INI file written to a temporary folder. The tests share no state, and the
// environment variable is removed again by the test that sets it. Failed lookups are checked
// beside successful ones: a null pointer for libraries, functions and variables, the caller's
// default for INI values.
TEST(PlatformTest, BareLibraryNameIsFoundBesideTheToolbox) {
    tb::LibraryHandle lib = tb::LoadLibraryA(PROBE_LIBRARY_NAME);
    ASSERT_NE(lib, nullptr) << PROBE_LIBRARY_NAME << " should be found in the toolbox library's folder";
    using Answer = int (*)();
    // The cast must match the probe's real signature, since the lookup knows only a name. The
    // probe has C linkage, so that name is exported unmangled.
    auto answer = reinterpret_cast<Answer>(tb::GetProcAddress(lib, "KivoProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(tb::GetProcAddress(lib, "NoSuchFunction"), nullptr);
    tb::FreeLibrary(lib);
    EXPECT_EQ(tb::LoadLibraryA("libkivo-does-not-exist.so"), nullptr);
    EXPECT_EQ(tb::LoadLibraryA(""), nullptr);
}

TEST(PlatformTest, VersionAndEnvironment) {
    tb::OsVersionInfo info{};
    ASSERT_TRUE(tb::GetVersionExA(&info));
    EXPECT_EQ(info.platformId, tb::VER_PLATFORM_WIN32_NT);
    ::setenv("KIVO_TOOLBOX_TEST_VAR", "/opt/sybase", 1);
    ASSERT_NE(tb::GetEnvironment("KIVO_TOOLBOX_TEST_VAR"), nullptr);
    EXPECT_STREQ(tb::GetEnvironment("KIVO_TOOLBOX_TEST_VAR"), "/opt/sybase");
    ::unsetenv("KIVO_TOOLBOX_TEST_VAR");
    EXPECT_EQ(tb::GetEnvironment("KIVO_TOOLBOX_TEST_VAR"), nullptr);
}

struct IniCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(PlatformTest, PrivateProfileStrings) {
    tbtest::TempFolder folder;
    const std::string path = folder.File("SQL.INI");
    tbtest::WriteBytes(path,
                       "; comment\r\n[ALPHA]\r\nquery=TCP,localhost,5000\r\n  Charset = iso_1  \r\n"
                       "[beta]\nquery=TCP,otherhost,4100\nempty=\n");
    const IniCase kCases[] = {
        {"ALPHA", "query", "TCP,localhost,5000"},
        {"alpha", "QUERY", "TCP,localhost,5000"},  // names ignore case
        {"ALPHA", "charset", "iso_1"},             // blanks around names and values
        {"BETA", "query", "TCP,otherhost,4100"},   // LF line ends
        {"BETA", "empty", ""},
        {"BETA", "missing", "dflt"},
        {"GAMMA", "query", "dflt"},
    };
    for (const IniCase& c : kCases) {
        // Filled beforehand, so a call that writes nothing fails the comparison, even where the
        // expected value is empty.
        char out[64] = "garbage";
        const std::uint32_t n = tb::GetPrivateProfileStringA(c.section, c.key, "dflt", out, sizeof out, path.c_str());
        EXPECT_STREQ(out, c.expected) << "[" << c.section << "] " << c.key;
        // The count leaves out the terminating zero: "iso_1" gives 5.
        EXPECT_EQ(n, std::string(c.expected).size()) << "[" << c.section << "] " << c.key;
    }
    // Five bytes hold four characters and the terminating zero, so "TCP,localhost,5000" comes back
    // as "TCP," with a count of 4.
    char small[5];
    EXPECT_EQ(tb::GetPrivateProfileStringA("ALPHA", "query", "", small, sizeof small, path.c_str()), 4u);
    EXPECT_STREQ(small, "TCP,") << "a value is cut to the buffer";
    char out[16];
    EXPECT_EQ(tb::GetPrivateProfileStringA("ALPHA", "query", "none", out, sizeof out, folder.File("absent").c_str()), 4u);
    EXPECT_STREQ(out, "none");
}

}  // namespace
