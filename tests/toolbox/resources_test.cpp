// Resource files: writing and reading back, the chain of open files, atomic
// writes, string lists and missing resources.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"

namespace {

// Drives resource files through the toolbox on real files in a temporary folder, from creation and
// lookup to failed and killed writes. A typical test builds a file with MakeFile, reopens it with
// Open, works on it through the calls that act on the current file, and closes it with Close,
// which also writes pending changes. The open files, the current file and the last error are state
// the toolbox keeps between calls, so ResError has to be read before another toolbox call replaces
// it, and the fixture closes whatever a test leaves open.
constexpr tb::ResType kTestType = tb::FourCC("TEST");
constexpr tb::ResType kOnlyType = tb::FourCC("ONLY");

std::string Contents(tb::Handle h) {
    if (h == tb::kNullHandle) return "<none>";
    tb::HandleLock lock(h);
    return std::string(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(h));
}

// opened_ holds the files that TearDown still has to close. TearDown runs before the members are
// destroyed, so those files are closed while folder_ still exists.
class ResourcesTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Comes first because closing a file with pending changes writes it, and that write should
        // not meet the simulated failure.
        tb::testing::FailResourceFileWrites(false);
        for (tb::RefNum ref : opened_) tb::CloseResFile(ref);
    }

    // A resource file holding `resources`, closed again.
    std::string MakeFile(const std::string& name, const std::vector<std::pair<tb::ResType, std::string>>& resources,
                         std::int16_t id = 1) {
        // The checks here are EXPECT, not ASSERT, because a fatal check returns without a value
        // and this method has to return the path.
        const std::string path = folder_.File(name);
        EXPECT_TRUE(tb::CreateResFile(path)) << "CreateResFile: ResError " << tb::ResError();
        const tb::RefNum ref = tb::OpenResFile(path, tb::Permission::ReadWrite);
        EXPECT_NE(ref, tb::kNoResFile);
        for (const auto& [type, bytes] : resources) tb::AddResource(type, id, bytes.data(), bytes.size(), name);
        tb::CloseResFile(ref);
        // The resources reach the disk only at the close above, so this is where a failed write
        // shows.
        EXPECT_EQ(tb::ResError(), tb::noErr) << "CloseResFile wrote " << name;
        return path;
    }

    tb::RefNum Open(const std::string& path, tb::Permission perm = tb::Permission::Read) {
        const tb::RefNum ref = tb::OpenResFile(path, perm);
        // Failed opens are not recorded, so TearDown gets only real file numbers.
        if (ref != tb::kNoResFile) opened_.push_back(ref);
        return ref;
    }

    void Close(tb::RefNum ref) {
        // Taken off the list before closing, so that TearDown doesn't close the same number a
        // second time.
        std::erase(opened_, ref);
        tb::CloseResFile(ref);
    }

    tbtest::TempFolder folder_;
    std::vector<tb::RefNum> opened_;
};

TEST_F(ResourcesTest, WrittenResourcesReadBack) {
    const std::string items[] = {"first", "", "third \x8E"};
    const std::string list = tb::BuildStringList(items, 3);
    const std::string raw("\x00\x01\x02\xFF", 4);
    const std::string path = MakeFile("round.rsrc", {{tb::kStringListType, list}, {kTestType, raw}});

    const tb::RefNum ref = Open(path);
    ASSERT_NE(ref, tb::kNoResFile) << "OpenResFile: ResError " << tb::ResError();
    EXPECT_EQ(tb::CurResFile(), ref) << "an opened file becomes current";
    EXPECT_EQ(Contents(tb::Get1Resource(kTestType, 1)), raw);
    EXPECT_EQ(tb::GetIndString(1, 1), "first");
    EXPECT_EQ(tb::GetIndString(1, 2), "");
    EXPECT_EQ(tb::GetIndString(1, 3), "third \x8E");
    std::uint8_t str[256] = {};
    tb::GetIndString(str, 1, 3);
    // The buffer form puts the length in byte 0 and the text from byte 1 on. "third \x8E" has
    // length 7, and 256 bytes have room for the longest possible text, 255 characters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(str + 1), str[0]), "third \x8E");
    EXPECT_EQ(tb::GetResource(kTestType, 1), tb::GetResource(kTestType, 1)) << "the map keeps one handle per resource";
}

TEST_F(ResourcesTest, MissingResourcesAndItemsAreEmpty) {
    EXPECT_EQ(tb::GetIndString(1, 1), "") << "no file open";
    const std::string items[] = {"only"};
    const std::string path = MakeFile("list.rsrc", {{tb::kStringListType, tb::BuildStringList(items, 1)}});
    ASSERT_NE(Open(path), tb::kNoResFile);
    EXPECT_EQ(tb::GetResource(kTestType, 99), tb::kNullHandle);
    EXPECT_EQ(tb::ResError(), tb::resNotFound);
    // Pairs of list number and item number. Only list 1 exists, with one item, so the pairs try an
    // item below the first, one past the end, a negative one and a list that isn't there.
    const std::pair<std::int16_t, std::int16_t> kMissing[] = {{1, 0}, {1, 2}, {1, -1}, {2, 1}};
    for (const auto& [id, index] : kMissing) {
        EXPECT_EQ(tb::GetIndString(id, index), "") << "list " << id << " item " << index;
        // Starts with a length of 9, so a call that leaves the buffer alone is caught.
        std::uint8_t str[256] = {9, 'x'};
        tb::GetIndString(str, id, index);
        EXPECT_EQ(str[0], 0) << "list " << id << " item " << index << " as a length-prefixed string";
    }
}

TEST_F(ResourcesTest, SearchRunsFromTheCurrentFileDownTheChain) {
    const std::string older = MakeFile("older.rsrc", {{kTestType, "older"}, {kOnlyType, "only in older"}});
    const std::string newer = MakeFile("newer.rsrc", {{kTestType, "newer"}});
    // The order of opening matters: the file opened last becomes current, so a search runs from b
    // to a.
    const tb::RefNum a = Open(older);
    const tb::RefNum b = Open(newer);
    ASSERT_NE(a, tb::kNoResFile);
    ASSERT_NE(b, tb::kNoResFile);
    ASSERT_EQ(tb::CurResFile(), b);

    EXPECT_EQ(Contents(tb::GetResource(kTestType, 1)), "newer") << "the current file comes first";
    EXPECT_EQ(Contents(tb::GetResource(kOnlyType, 1)), "only in older") << "then the files opened before it";
    EXPECT_EQ(tb::Get1Resource(kOnlyType, 1), tb::kNullHandle) << "Get1Resource looks in the current file only";

    // b stays open but was opened after a, so a search that starts at a doesn't reach it.
    tb::UseResFile(a);
    EXPECT_EQ(tb::CurResFile(), a);
    EXPECT_EQ(Contents(tb::GetResource(kTestType, 1)), "older") << "the search starts at the current file";

    // Makes b current again, so that closing it has to pick another current file.
    tb::UseResFile(b);
    Close(b);
    EXPECT_EQ(tb::CurResFile(), a) << "closing the current file makes the previous one current";
    tb::UseResFile(12345);
    EXPECT_EQ(tb::ResError(), tb::resFNotFound);
    EXPECT_EQ(tb::CurResFile(), a) << "an unknown file number leaves the current file";
}

TEST_F(ResourcesTest, ChangesAreWrittenByUpdateAndClose) {
    const std::string path = MakeFile("edit.rsrc", {{kTestType, "one"}, {kOnlyType, "gone soon"}});
    tb::RefNum ref = Open(path, tb::Permission::ReadWrite);
    ASSERT_NE(ref, tb::kNoResFile);
    tb::ChangeResource(kTestType, 1, "two", 3);
    EXPECT_EQ(tb::ResError(), tb::noErr);
    tb::RemoveResource(kOnlyType, 1);
    EXPECT_EQ(tb::ResError(), tb::noErr);
    tb::AddResource(kTestType, 2, "new", 3, "named");
    tb::ChangeResource(kTestType, 77, "x", 1);
    EXPECT_EQ(tb::ResError(), tb::resNotFound) << "changing a missing resource";
    // The error left by the failed change above must be gone after a successful write.
    tb::UpdateResFile(ref);
    ASSERT_EQ(tb::ResError(), tb::noErr);
    Close(ref);

    // Opened anew, so the contents come from the disk and not from the map of the file just
    // closed.
    ref = Open(path);
    EXPECT_EQ(Contents(tb::Get1Resource(kTestType, 1)), "two");
    EXPECT_EQ(Contents(tb::Get1Resource(kTestType, 2)), "new");
    EXPECT_EQ(tb::Get1Resource(kOnlyType, 1), tb::kNullHandle) << "the removed resource is gone";
    tb::AddResource(kTestType, 3, "x", 1);
    EXPECT_EQ(tb::ResError(), tb::wrPermErr) << "a file opened for reading takes no changes";
}

TEST_F(ResourcesTest, FailedWriteLeavesTheOldFileIntact) {
    const std::string path = MakeFile("safe.rsrc", {{kTestType, "original"}});
    const std::string before = tbtest::ReadBytes(path);
    const tb::RefNum ref = Open(path, tb::Permission::ReadWrite);
    ASSERT_NE(ref, tb::kNoResFile);
    tb::ChangeResource(kTestType, 1, std::string(10000, 'z').data(), 10000);

    tb::testing::FailResourceFileWrites(true);
    tb::UpdateResFile(ref);
    EXPECT_EQ(tb::ResError(), tb::ioErr);
    EXPECT_EQ(tbtest::ReadBytes(path), before) << "a failed write must not touch the file";
    std::vector<std::string> names;
    // The iterator also lists names that begin with a dot, so a hidden temporary would show up
    // here.
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"safe.rsrc"}) << "no temporary file is left behind";

    tb::testing::FailResourceFileWrites(false);
    tb::UpdateResFile(ref);
    EXPECT_EQ(tb::ResError(), tb::noErr) << "the changes are still pending and written now";
    EXPECT_NE(tbtest::ReadBytes(path), before);
}

// The names in the test's folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared
    // with a list. Sorting is by byte value, which puts names with a leading dot first and
    // "Busy01" before "bak".
    std::sort(names.begin(), names.end());
    return names;
}

// A writer killed half-way leaves its temporary; the next write of the same
// file removes it, but not the temporary of a writer still at work (one that
// holds its lock), nor files that only look alike.
TEST_F(ResourcesTest, TemporariesOfKilledWritesGoAtTheNextWrite) {
    const std::string path = MakeFile("settings.rsrc", {{kTestType, "original"}});
    const std::string before = tbtest::ReadBytes(path);
    // The write ends its process with SIGKILL, so it runs in a child. MakeFile has closed the
    // file, so the child opens it for itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const tb::RefNum ref = tb::OpenResFile(path, tb::Permission::ReadWrite);
        tb::ChangeResource(kTestType, 1, "changed", 7);
        tb::testing::KillResourceFileWrites(true);
        tb::UpdateResFile(ref);
        ::_exit(0);  // not reached: the write kills the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was killed mid-write";
    EXPECT_EQ(tbtest::ReadBytes(path), before) << "a killed write leaves the file as it was";
    // The two names are the resource file and the temporary that the killed child could not
    // remove.
    ASSERT_EQ(FolderNames(folder_.path()).size(), 2u) << "the killed writer's temporary is left";

    // The ending "Busy01" has six characters, while "bak" below has three and "longer1" seven.
    // Nobody locks those two, so only their names can keep them from being removed; this one is
    // kept by its lock.
    const std::string busy = folder_.File(".settings.rsrc.Busy01");
    const int busyFd = ::open(busy.c_str(), O_CREAT | O_RDWR, 0600);
    // An flock lock belongs to the open file description, so it also holds against another open of
    // the same file within this process. The descriptor stays open until the names have been
    // compared, because closing it gives up the lock.
    ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);
    tbtest::WriteBytes(folder_.File(".settings.rsrc.bak"), "a file of the user's");
    tbtest::WriteBytes(folder_.File(".settings.rsrc.longer1"), "another");

    const tb::RefNum ref = Open(path, tb::Permission::ReadWrite);
    tb::ChangeResource(kTestType, 1, "again", 5);
    // The pending change is written here, and this is the write that clears away the dead
    // temporary.
    Close(ref);
    EXPECT_EQ(tb::ResError(), tb::noErr);
    EXPECT_EQ(FolderNames(folder_.path()),
              (std::vector<std::string>{".settings.rsrc.Busy01", ".settings.rsrc.bak", ".settings.rsrc.longer1",
                                        "settings.rsrc"}))
        << "only the killed writer's temporary is removed";
    ::close(busyFd);
}

// A new file gets 0644 less the umask, as every file the toolbox creates.
TEST_F(ResourcesTest, NewFilesHonourTheUmask) {
    struct Case { mode_t umask; mode_t mode; };
    // The mask bits are taken out of 0644: 077 leaves 0600, 027 leaves 0640, and 022 takes nothing
    // away.
    for (const Case c : {Case{077, 0600}, Case{027, 0640}, Case{022, 0644}}) {
        // The umask belongs to the whole process, so it is put back right after the file is made
        // and before an ASSERT can leave the test.
        const mode_t saved = ::umask(c.umask);
        // The mask appears in decimal (077 gives "new63.rsrc"), which gives each case its own
        // name; CreateResFile refuses a name that exists.
        const std::string path = folder_.File("new" + std::to_string(c.umask) + ".rsrc");
        const bool created = tb::CreateResFile(path);
        ::umask(saved);
        ASSERT_TRUE(created) << "umask " << std::oct << c.umask;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // st_mode also holds the file type, so only the permission bits are compared.
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "umask " << std::oct << c.umask;
    }
}

TEST_F(ResourcesTest, TypeAndCreatorSurviveARewrite) {
    const std::string path = MakeFile("typed.rsrc", {{kTestType, "x"}});
    ASSERT_EQ(tb::SetFileInfo(path, tb::FourCC("rsrc"), tb::FourCC("KVDB")), tb::noErr);
    const tb::RefNum ref = Open(path, tb::Permission::ReadWrite);
    // Gives Close something to write; with no change pending, the file might not be rewritten and
    // the test would prove nothing.
    tb::AddResource(kTestType, 5, "y", 1);
    Close(ref);
    tb::ResType type = 0, creator = 0;
    ASSERT_EQ(tb::GetFileInfo(path, &type, &creator), tb::noErr);
    EXPECT_EQ(type, tb::FourCC("rsrc"));
    EXPECT_EQ(creator, tb::FourCC("KVDB"));
}

TEST_F(ResourcesTest, OpenFailures) {
    // The toolbox is called directly here because no file number is expected that would need
    // closing.
    EXPECT_EQ(tb::OpenResFile(folder_.File("absent"), tb::Permission::Read), tb::kNoResFile);
    EXPECT_EQ(tb::ResError(), tb::fnfErr);
    tbtest::WriteBytes(folder_.File("garbage"), "not a resource file");
    EXPECT_EQ(tb::OpenResFile(folder_.File("garbage"), tb::Permission::Read), tb::kNoResFile);
    EXPECT_EQ(tb::ResError(), tb::mapReadErr);
    const std::string path = MakeFile("exists.rsrc", {});
    EXPECT_FALSE(tb::CreateResFile(path)) << "creating over an existing file";
    EXPECT_EQ(tb::ResError(), tb::dupFNErr);
}

TEST_F(ResourcesTest, RelativeNamesUseTheDefaultFolder) {
    // The default folder outlives the test, so the old one is kept and put back before the first
    // ASSERT can leave early.
    const std::string saved = tb::DefaultFolder();
    tb::SetDefaultFolder(folder_.path());
    EXPECT_TRUE(tb::CreateResFile("Settings"));
    const tb::RefNum ref = Open("Settings", tb::Permission::ReadWrite);
    tb::SetDefaultFolder(saved);
    ASSERT_NE(ref, tb::kNoResFile);
    EXPECT_TRUE(std::filesystem::exists(folder_.File("Settings")));
    const std::string name = "server";
    tb::AddResource(tb::FourCC("STR "), 13260, name.data(), name.size());
    // By now the default folder is the old one again, so this write has to go to the place found
    // when the file was opened, not to a fresh reading of "Settings".
    Close(ref);
    EXPECT_EQ(tb::ResError(), tb::noErr);
}

}  // namespace
