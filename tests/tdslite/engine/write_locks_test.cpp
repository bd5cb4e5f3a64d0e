// The writers' locks: a second session waits until the first releases, a
// wait runs out, a cancel ends a wait, and the session that would close a
// cycle of waits is the deadlock victim while the other goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/WriteLocks.h"

namespace tdslite::engine {
namespace {

using namespace std::chrono_literals;
using Result = WriteLocks::Result;

TEST(WriteLocks, ASecondWriterWaitsForTheFirstToRelease)
{
    WriteLocks locks;
    ASSERT_EQ(locks.acquire("db", 1, 1s, {}), Result::Granted);
    EXPECT_EQ(locks.acquire("db", 1, 0ms, {}), Result::Granted) << "the holder takes it again at once";
    EXPECT_EQ(locks.acquire("other", 2, 0ms, {}), Result::Granted) << "databases lock apart";
    std::atomic<bool> granted{false};
    std::thread waiter([&] { granted = locks.acquire("db", 2, 60s, {}) == Result::Granted; });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(granted) << "still held by session 1";
    locks.release("db", 1);
    waiter.join();
    EXPECT_TRUE(granted);
    locks.release("db", 1);  // not its holder any more: nothing happens
    EXPECT_EQ(locks.acquire("db", 3, 0ms, {}), Result::Timeout);
}

TEST(WriteLocks, AWaitEndsWhenTheClientCancels)
{
    WriteLocks locks;
    ASSERT_EQ(locks.acquire("db", 1, 1s, {}), Result::Granted);
    int asked = 0;
    EXPECT_EQ(locks.acquire("db", 2, 60s, [&] { return ++asked == 3; }), Result::Cancelled);
}

TEST(WriteLocks, TheSessionClosingACycleIsTheDeadlockVictim)
{
    WriteLocks locks;
    ASSERT_EQ(locks.acquire("a", 1, 1s, {}), Result::Granted);
    ASSERT_EQ(locks.acquire("b", 2, 1s, {}), Result::Granted);
    std::atomic<int> first{-1};
    std::thread one([&] { first = static_cast<int>(locks.acquire("b", 1, 60s, {})); });
    std::this_thread::sleep_for(100ms);  // session 1 now waits for b
    EXPECT_EQ(locks.acquire("a", 2, 60s, {}), Result::Deadlock) << "2 waiting for a would close the cycle";
    locks.release("b", 2);  // the victim's transaction ends
    one.join();
    EXPECT_EQ(first, static_cast<int>(Result::Granted)) << "the survivor gets its lock";
}

}  // namespace
}  // namespace tdslite::engine
