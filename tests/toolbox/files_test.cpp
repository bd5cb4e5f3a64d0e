// Files: type and creator (extended attribute and sidecar), byte access with
// the Macintosh error codes, line reads and paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "toolbox/Files.h"

namespace {

class FilesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { tb::testing::ForceFinderInfoSidecar(GetParam()); }
    void TearDown() override { tb::testing::ForceFinderInfoSidecar(false); }
    tbtest::TempFolder folder_;
};

TEST_P(FilesTest, TypeAndCreatorAreKept) {
    const std::string path = folder_.File("Link doc");
    ASSERT_EQ(tb::CreateFile(path, tb::FourCC("Cont"), tb::FourCC("KVDB")), tb::noErr);
    EXPECT_EQ(tb::CreateFile(path, tb::FourCC("TEXT"), tb::FourCC("ttxt")), tb::dupFNErr);
    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, tb::FourCC("Cont"));
    EXPECT_EQ(creator, tb::FourCC("KVDB"));
    EXPECT_EQ(std::filesystem::exists(folder_.File(".Link doc.finf")), GetParam())
        << "the sidecar file exists only in sidecar mode";

    ASSERT_EQ(tb::SetFileInfo(path, tb::FourCC("TEXT"), tb::FourCC("ttxt")), tb::noErr);
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, tb::FourCC("TEXT"));
    EXPECT_EQ(creator, tb::FourCC("ttxt"));

    EXPECT_EQ(tb::GetFileInfo(folder_.File("absent"), &type, &creator), tb::fnfErr);
    EXPECT_EQ(tb::DeleteFile(path), tb::noErr);
    EXPECT_FALSE(std::filesystem::exists(folder_.File(".Link doc.finf"))) << "deleting removes the sidecar";
    EXPECT_EQ(tb::DeleteFile(path), tb::fnfErr);
}

INSTANTIATE_TEST_SUITE_P(AttributeAndSidecar, FilesTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Sidecar" : "Attribute"; });

TEST(FileAccessTest, ReadWritePositionLength) {
    tbtest::TempFolder folder;
    const std::string path = folder.File("data");
    ASSERT_EQ(tb::CreateFile(path, tb::FourCC("TEXT"), tb::FourCC("KIVO")), tb::noErr);
    tb::FileRef ref = 0;
    ASSERT_EQ(tb::OpenFile(path, tb::Permission::ReadWrite, &ref), tb::noErr);
    ASSERT_NE(ref, 0);
    std::int32_t count = 10;
    ASSERT_EQ(tb::WriteFile(ref, "0123456789", &count), tb::noErr);
    std::int32_t length = 0;
    ASSERT_EQ(tb::GetFileLength(ref, &length), tb::noErr);
    EXPECT_EQ(length, 10);

    ASSERT_EQ(tb::SetFilePosition(ref, 4), tb::noErr);
    char buffer[16] = {};
    count = 3;
    EXPECT_EQ(tb::ReadFile(ref, buffer, &count), tb::noErr);
    EXPECT_EQ(std::string(buffer, 3), "456");
    count = 10;
    EXPECT_EQ(tb::ReadFile(ref, buffer, &count), tb::eofErr) << "a read past the end";
    EXPECT_EQ(count, 3) << "the bytes before the end are still read";
    EXPECT_EQ(std::string(buffer, 3), "789");

    EXPECT_EQ(tb::SetFilePosition(ref, -1), tb::posErr);
    EXPECT_EQ(tb::SetFilePosition(ref, 11), tb::eofErr);
    ASSERT_EQ(tb::SetFileLength(ref, 5), tb::noErr);
    ASSERT_EQ(tb::GetFileLength(ref, &length), tb::noErr);
    EXPECT_EQ(length, 5);
    ASSERT_EQ(tb::CloseFile(ref), tb::noErr);

    count = 1;
    EXPECT_EQ(tb::ReadFile(ref, buffer, &count), tb::rfNumErr) << "a closed file";
    EXPECT_EQ(tb::CloseFile(ref), tb::rfNumErr);
    EXPECT_EQ(tb::OpenFile(folder.File("absent"), tb::Permission::Read, &ref), tb::fnfErr);

    ASSERT_EQ(tb::OpenFile(path, tb::Permission::Read, &ref), tb::noErr);
    count = 1;
    EXPECT_EQ(tb::WriteFile(ref, "x", &count), tb::wrPermErr) << "writing a file opened for reading";
    EXPECT_EQ(tb::SetFileLength(ref, 0), tb::wrPermErr);
    tb::CloseFile(ref);
}

TEST(FileAccessTest, ReadLineStopsAfterTheLineEnd) {
    tbtest::TempFolder folder;
    const std::string path = folder.File("SQL.INI");
    tbtest::WriteBytes(path, "[ALPHA]\r\nquery=tcp\r\n[BETA]  \r\nlast");
    tb::FileRef ref = 0;
    ASSERT_EQ(tb::OpenFile(path, tb::Permission::Read, &ref), tb::noErr);
    const std::pair<std::int16_t, std::string> kExpected[] = {
        {tb::noErr, "[ALPHA]\r\n"}, {tb::noErr, "query=tcp\r\n"}, {tb::noErr, "[BETA]  \r\n"}, {tb::eofErr, "last"}, {tb::eofErr, ""},
    };
    for (const auto& [err, line] : kExpected) {
        char buffer[256];
        std::int32_t count = sizeof buffer;
        EXPECT_EQ(tb::ReadLine(ref, buffer, &count), err) << "reading \"" << line << '"';
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count)), line);
    }
    ASSERT_EQ(tb::SetFilePosition(ref, 0), tb::noErr);
    char small[4];
    std::int32_t count = sizeof small;
    EXPECT_EQ(tb::ReadLine(ref, small, &count), tb::noErr) << "a line longer than the buffer";
    EXPECT_EQ(std::string(small, 4), "[ALP");
    tb::CloseFile(ref);
}

TEST(PathTest, JoinAndResolve) {
    const std::tuple<std::string, std::string, std::string> kCases[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"", "b", "b"}, {"/a", "/abs", "/abs"}, {"/a", "", "/a"},
    };
    for (const auto& [folder, name, joined] : kCases) {
        EXPECT_EQ(tb::JoinPath(folder, name), joined) << '"' << folder << "\" + \"" << name << '"';
    }
    const std::string saved = tb::DefaultFolder();
    EXPECT_FALSE(saved.empty());
    tb::SetDefaultFolder("/tmp/somewhere");
    EXPECT_EQ(tb::DefaultFolder(), "/tmp/somewhere");
    EXPECT_EQ(tb::ResolvePath("file"), "/tmp/somewhere/file");
    EXPECT_EQ(tb::ResolvePath("/etc/x"), "/etc/x");
    tb::SetDefaultFolder(saved);
}

}  // namespace
