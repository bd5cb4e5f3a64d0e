// The client library loader: its result codes with dbdouble standing in for
// DB-Library, the order of its steps, the second load, the unload, and the
// real adapter over FreeTDS resolving its own names first.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "plugin/core/CommandCall.h"
#include "plugin/dblib/ClientLibrary.h"
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {
namespace {

using testsupport::DbDouble;

bool IsLoaded(const char* file) {
    void* library = ::dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) ::dlclose(library);
    return library != nullptr;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(DbDouble::Get().reset, nullptr) << "dbdouble is not loadable";
        DbDouble::Get().reset();
        context.platformCode = 4;
        context.state = PluginState::Initialised;
    }
    void TearDown() override { UnloadClientLibrary(context); }

    void UseLibraryFiles(const std::vector<std::string>& files) { resources.AddStringList(13269, files); }
    int LoadedSlots() const {
        int n = 0;
        for (void* library : context.libraryFiles) n += library != nullptr;
        return n;
    }
    static std::string Calls() { return DbDouble::Get().calls(); }

    testsupport::TestResourceFile resources;
    testsupport::ScopedSybase sybase{"/opt/sybase"};
    PluginContext context;
};

TEST_F(LoaderTest, WithoutSybaseNothingIsTouched) {
    testsupport::ScopedSybase unset(nullptr);
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    EXPECT_EQ(LoadClientLibrary(context), kLoadNoSybase);
    EXPECT_EQ(context.state, PluginState::LibraryFailed);
    EXPECT_EQ(LoadedSlots(), 0) << "no library file may be loaded";
    EXPECT_EQ(Calls(), "") << "no DB-Library call may be made";
}

TEST_F(LoaderTest, MissingThirdFileStopsTheLoad) {
    const char* fourth = "libbz2.so.1.0";
    const char* fifth = "libuuid.so.1";
    ASSERT_FALSE(IsLoaded(fourth) || IsLoaded(fifth)) << "the sentinel libraries must not be loaded yet";
    UseLibraryFiles({DbDouble::kPath, "libc.so.6", "libkivo-does-not-exist.so", fourth, fifth});
    EXPECT_EQ(LoadClientLibrary(context), kLoadFileFailed);
    EXPECT_EQ(context.state, PluginState::LibraryFailed);
    EXPECT_NE(context.libraryFiles[0], nullptr) << "file 1 stays loaded";
    EXPECT_NE(context.libraryFiles[1], nullptr) << "file 2 stays loaded";
    EXPECT_EQ(context.libraryFiles[2], nullptr);
    EXPECT_EQ(context.libraryFiles[3], nullptr);
    EXPECT_FALSE(IsLoaded(fourth)) << "the fourth file must not be tried";
    EXPECT_FALSE(IsLoaded(fifth)) << "the fifth file must not be tried";
    EXPECT_EQ(DbDouble::Get().callCount("dbinit"), 0);
}

TEST_F(LoaderTest, ShortOrEmptyListsFail) {
    const std::vector<std::vector<std::string>> lists = {
        {DbDouble::kPath, "libc.so.6", "libm.so.6", "libdl.so.2"},      // four items
        {DbDouble::kPath, "libc.so.6", "", "libdl.so.2", "libm.so.6"},  // an empty item
        {},
    };
    for (const auto& list : lists) {
        UseLibraryFiles(list);
        context.state = PluginState::Initialised;
        EXPECT_EQ(LoadClientLibrary(context), kLoadFileFailed) << "a list of " << list.size() << " items";
        UnloadClientLibrary(context);
    }
}

TEST_F(LoaderTest, FailingDbinitGivesMinusFour) {
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    DbDouble::Get().setResult("dbinit", 0);
    EXPECT_EQ(LoadClientLibrary(context), kLoadInitFailed);
    EXPECT_EQ(context.state, PluginState::LibraryFailed);
    EXPECT_EQ(Calls(), "dbinit()\n") << "nothing follows a failed dbinit";
}

TEST_F(LoaderTest, SuccessfulLoadInitialisesOnceAndInstallsHandlers) {
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    EXPECT_EQ(LoadClientLibrary(context), kLoadSucceeded);
    EXPECT_EQ(context.state, PluginState::LibraryLoaded);
    EXPECT_EQ(LoadedSlots(), 5);
    EXPECT_EQ(Calls(), "dbinit()\ndbsetlogintime(45)\ndberrhandle(handler)\ndbmsghandle(handler)\n");
    EXPECT_EQ(LoadClientLibrary(context), kLoadSucceeded) << "a second load succeeds";
    EXPECT_EQ(DbDouble::Get().callCount("dbinit"), 1) << "the second load must not call dbinit";
    EXPECT_EQ(context.state, PluginState::LibraryLoaded);
}

TEST_F(LoaderTest, EveryNameResolvesFromTheFirstFile) {
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    ASSERT_EQ(LoadClientLibrary(context), kLoadSucceeded);
    ASSERT_NE(context.db, nullptr);
    for (std::string_view name : kDbFunctionNames) {
        const void* expected = ::dlsym(DbDouble::Get().library, std::string(name).c_str());
        EXPECT_NE(expected, nullptr) << "dbdouble lacks " << name;
    }
    EXPECT_EQ(reinterpret_cast<void*>(context.db->dbnextrow), ::dlsym(DbDouble::Get().library, "dbnextrow"));
    EXPECT_EQ(reinterpret_cast<void*>(context.db->stat_xact), ::dlsym(DbDouble::Get().library, "stat_xact"));
}

TEST_F(LoaderTest, UnknownPlatformLoadsNothing) {
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    context.platformCode = 2;
    EXPECT_EQ(LoadClientLibrary(context), kLoadSucceeded);
    EXPECT_EQ(LoadedSlots(), 0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(LoaderTest, UnloadFreesEveryFileOnce) {
    UseLibraryFiles(testsupport::DoubleLibraryFiles());
    ASSERT_EQ(LoadClientLibrary(context), kLoadSucceeded);
    UnloadClientLibrary(context);
    EXPECT_EQ(LoadedSlots(), 0);
    EXPECT_EQ(context.db, nullptr) << "the table is not used after the unload";
    UnloadClientLibrary(context);  // a second unload finds nothing to free
    EXPECT_NE(DbDouble::Get().calls, nullptr) << "the test's own reference keeps dbdouble loaded";
}

TEST_F(LoaderTest, CommandLoadLibraryReturnsTheCode) {
    testsupport::ScopedSybase unset(nullptr);
    abi::ResultSlot result{};
    ArgumentPointers args{};
    CommandCall call(context, *FindCommand(120), args, nullptr, &result);
    LoadLibraryCommand(call);
    EXPECT_EQ(result.number, kLoadNoSybase);
}

// ---- the real client library ------------------------------------------------------------
TEST_F(LoaderTest, AdapterNamesComeFirstAndFreeTdsFillsTheRest) {
    UseLibraryFiles({"libkivodblib.so", "libsybdb.so.5", "libgnutls.so.30", "libgssapi_krb5.so.2", "libkrb5.so.3"});
    ASSERT_EQ(LoadClientLibrary(context), kLoadSucceeded) << "the adapter over FreeTDS must load";
    void* sybdb = ::dlopen("libsybdb.so.5", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(sybdb, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(context.db->dbinit), ::dlsym(sybdb, "dbinit")) << "FreeTDS's dbinit";
    EXPECT_NE(reinterpret_cast<void*>(context.db->dbsettime), ::dlsym(sybdb, "dbsettime"))
        << "the adapter's own dbsettime comes first";
    ASSERT_NE(context.db->dberrstr, nullptr) << "the adapter supplies dberrstr";
    EXPECT_NE(std::string(context.db->dberrstr(20009)), "");
    ASSERT_NE(context.db->db__getDbTimeout, nullptr);
    EXPECT_EQ(context.db->dbsettime(17), SUCCEED);
    EXPECT_EQ(context.db->db__getDbTimeout(nullptr), 17) << "db__getDbTimeout follows dbsettime";
    EXPECT_EQ(context.db->dbqual, nullptr) << "a name nobody defines stays empty";
    ::dlclose(sybdb);
}

}  // namespace
}  // namespace kivo
