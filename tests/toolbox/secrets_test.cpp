// The protected password storage: a stored password is found and removed
// per server and user; without a session bus, or with a bus that never
// answers, every call gives up within its timeout.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "toolbox/Secrets.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool SessionBusSet() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

// A unique server name per run, so that runs never see each other's entries.
std::string TestServer() { return "KIVO_SECRET_TEST_" + std::to_string(::getpid()); }

TEST(Secrets, StoredPasswordIsFoundPerServerAndUserAndRemoved) {
    if (!SessionBusSet()) GTEST_SKIP() << "needs a D-Bus session with a keyring (tools/with-session)";
    const std::string server = TestServer();
    // "\x8A" is a-umlaut in Mac OS Roman: the store keeps it as UTF-8 and gives it back.
    ASSERT_EQ(tb::StorePassword(server, "alice", "s3cret \x8A"), tb::SecretResult::Done);
    ASSERT_EQ(tb::StorePassword(server, "bob", "other"), tb::SecretResult::Done);

    tb::SecretLookup alice = tb::LookUpPassword(server, "alice");
    EXPECT_EQ(alice.result, tb::SecretResult::Done);
    EXPECT_EQ(alice.password, "s3cret \x8A");
    EXPECT_EQ(tb::LookUpPassword(server, "bob").password, "other");
    EXPECT_EQ(tb::LookUpPassword(server, "carol").result, tb::SecretResult::NotFound);

    ASSERT_EQ(tb::StorePassword(server, "alice", "changed"), tb::SecretResult::Done);
    EXPECT_EQ(tb::LookUpPassword(server, "alice").password, "changed") << "a second store replaces the first";

    EXPECT_EQ(tb::RemovePassword(server, "alice"), tb::SecretResult::Done);
    EXPECT_EQ(tb::LookUpPassword(server, "alice").result, tb::SecretResult::NotFound);
    EXPECT_EQ(tb::RemovePassword(server, "alice"), tb::SecretResult::NotFound);
    EXPECT_EQ(tb::RemovePassword(server, "bob"), tb::SecretResult::Done);
}

TEST(Secrets, WithoutSessionBusEveryCallAnswersUnavailableAtOnce) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    tbtest::TempFolder runtime;  // a runtime folder without a bus socket
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const auto start = Clock::now();
    EXPECT_EQ(tb::StorePassword("S", "u", "p"), tb::SecretResult::Unavailable);
    EXPECT_EQ(tb::LookUpPassword("S", "u").result, tb::SecretResult::Unavailable);
    EXPECT_EQ(tb::RemovePassword("S", "u"), tb::SecretResult::Unavailable);
    EXPECT_LT(Clock::now() - start, 1s) << "no bus may be launched or waited for";
}

// A bus address whose socket accepts connections and never says a word.
TEST(Secrets, BusThatNeverAnswersCostsOneTimeoutThenNothing) {
    tbtest::TempFolder folder;
    const std::string path = folder.File("silent-bus");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    tb::testing::SetSecretTimeout(500ms);
    auto start = Clock::now();
    EXPECT_EQ(tb::LookUpPassword("S", "u").result, tb::SecretResult::Unavailable);
    EXPECT_LT(Clock::now() - start, 3s);

    start = Clock::now();
    EXPECT_EQ(tb::StorePassword("S", "u", "p"), tb::SecretResult::Unavailable);
    EXPECT_LT(Clock::now() - start, 100ms) << "after one time-out the store counts as unavailable";
    tb::testing::ResetSecretStore();
    // The listener stays open until the process ends: the stuck worker may still hold a connection.
}

}  // namespace
