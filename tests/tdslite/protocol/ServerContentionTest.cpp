// Writers under contention: twenty clients run short transactions into one
// table at the same time, some reading before they write. Every transaction
// commits (writers wait for each other's locks; none is a deadlock victim)
// and every committed row is there afterwards.
#include <atomic>
#include <mutex>

#include "ServerFixture.h"

namespace tdslite::testing {
namespace {

constexpr int kClients = 20;
constexpr int kTransactionsEach = 15;

class TdsliteContention : public TdsliteServer {};

TEST_F(TdsliteContention, TwentyClientsInShortTransactionsAllCommit) {
    auto setup = connect();
    ASSERT_TRUE(setup);
    exec(setup.get(), "create table contended (client int not null, seq int not null, note varchar(20) null)");
    std::atomic<int> failures{0};
    std::mutex firstFailureLock;
    std::string firstFailure;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto db = connect();
            if (!db) {
                ++failures;
                return;
            }
            for (int t = 0; t < kTransactionsEach; ++t) {
                const std::string values = std::to_string(c) + ", " + std::to_string(t);
                // Every other transaction reads the table before it writes.
                const std::string read = t % 2 ? "select count(*) from contended where client = " + std::to_string(c) + "\n" : "";
                const std::string sql = "begin tran\n" + read + "insert into contended values (" + values +
                                        ", 'first')\nupdate contended set note = 'second' where client = " +
                                        std::to_string(c) + " and seq = " + std::to_string(t) + "\ncommit tran";
                if (!RunBatch(db.get(), sql).ok) {
                    ++failures;
                    std::lock_guard lock(firstFailureLock);
                    if (firstFailure.empty()) firstFailure = sql + LastMessage();
                }
            }
        });
    }
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failures, 0) << "first failure: " << firstFailure;
    EXPECT_FALSE(HasMessage(1205)) << "no deadlock victim without a deadlock";
    EXPECT_EQ(scalar(setup.get(), "select count(*) from contended where note = 'second'"),
              std::to_string(kClients * kTransactionsEach))
        << "every committed transaction's row is kept";
}

}  // namespace
}  // namespace tdslite::testing
