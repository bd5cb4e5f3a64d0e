// Handles and address references used from several threads at once: blocks
// locked, read and unlocked while other threads make, resize and dispose of
// blocks, and references resolved while others come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "toolbox/Memory.h"

namespace {

constexpr std::uint8_t kFill = 0x5A;
constexpr std::size_t kSharedSize = 64;

// Makes and disposes of blocks (some thousands live at a time, so new slot
// chunks appear while readers work) and checks each one's contents.
void Churn(std::uint8_t tag, int rounds, std::atomic<int>& faults) {
    for (int round = 0; round < rounds; ++round) {
        std::vector<tb::Handle> made;
        for (int i = 0; i < 1500; ++i) {
            const std::uint8_t bytes[4] = {tag, tag, tag, tag};
            const tb::Handle h = tb::NewHandleFromBytes(bytes, sizeof bytes);
            if (h == tb::kNullHandle) { ++faults; continue; }
            made.push_back(h);
            if (i % 3 == 0 && !tb::SetHandleSize(h, 4 + i % 200)) ++faults;
        }
        for (tb::Handle h : made) {
            {
                tb::HandleLock lock(h);
                if (lock.data() == nullptr || lock.data()[0] != tag || lock.data()[3] != tag) ++faults;
            }
            tb::DisposeHandle(h);
        }
    }
}

TEST(MemoryThreadsTest, LockedBlocksStayPutWhileOtherThreadsResizeAndChurn) {
    const int before = tb::testing::LiveHandleCount();
    std::vector<std::uint8_t> fill(kSharedSize, kFill);
    const tb::Handle shared = tb::NewHandleFromBytes(fill.data(), fill.size());
    ASSERT_NE(shared, tb::kNullHandle);
    std::vector<tb::Handle> stale;
    for (int i = 0; i < 8; ++i) {
        stale.push_back(tb::NewHandle(8));
        tb::DisposeHandle(stale.back());
    }

    std::atomic<bool> done{false};
    std::atomic<int> faults{0}, stillLocked{0}, resolvedStale{0};
    std::vector<std::thread> threads;
    // Lockers: nested locks of the shared block; while locked, its address
    // must not change and its first bytes must still be there.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                tb::HandleLock outer(shared);
                tb::HandleLock inner(shared);
                if (outer.data() == nullptr || inner.data() != outer.data() || outer.sizeWhenLocked() < kSharedSize ||
                    tb::HandleAddress(shared) != outer.data() || outer.data()[kSharedSize - 1] != kFill)
                    ++faults;
                if (!tb::IsHandleLocked(shared)) ++stillLocked;
            }
        });
    }
    // Resizer: growth that must move, refused while a locker holds the block,
    // and shrinking back (which gives room back only while unlocked). The
    // memory error is the process's, so other threads' calls change it.
    threads.emplace_back([&] {
        while (!done.load()) {
            tb::SetHandleSize(shared, 1 << 16);
            tb::SetHandleSize(shared, kSharedSize);
        }
    });
    // Stale handles never resolve, however their slots are reused.
    threads.emplace_back([&] {
        while (!done.load()) {
            for (tb::Handle h : stale) {
                if (tb::IsValidHandle(h) || tb::HLockBlock(h).data != nullptr || tb::HandleAddress(h) != nullptr)
                    ++resolvedStale;
                tb::HUnlock(h);
            }
        }
    });
    std::vector<std::thread> churners;
    for (std::uint8_t tag = 1; tag <= 2; ++tag) churners.emplace_back(Churn, tag, 2, std::ref(faults));
    for (auto& c : churners) c.join();
    threads[0].join();
    threads[1].join();
    done.store(true);
    for (std::size_t i = 2; i < threads.size(); ++i) threads[i].join();

    EXPECT_EQ(faults.load(), 0) << "a locked block moved, lost its bytes, or an allocation failed";
    EXPECT_EQ(stillLocked.load(), 0) << "a block showed unlocked while a thread held it locked";
    EXPECT_EQ(resolvedStale.load(), 0) << "a disposed handle resolved";
    EXPECT_FALSE(tb::IsHandleLocked(shared)) << "lock counts lost an update across threads";
    ASSERT_TRUE(tb::SetHandleSize(shared, kSharedSize));
    {
        tb::HandleLock lock(shared);
        EXPECT_EQ(std::vector<std::uint8_t>(lock.data(), lock.data() + kSharedSize), fill);
    }
    tb::DisposeHandle(shared);
    EXPECT_EQ(tb::testing::LiveHandleCount(), before);
}

TEST(MemoryThreadsTest, LockCountsBalanceAcrossThreads) {
    tb::OwnedHandle h(tb::NewHandle(16));
    ASSERT_TRUE(h);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                tb::HLock(h.get());
                tb::HUnlock(h.get());
            }
        });
    }
    tb::HLock(h.get());  // held throughout: no other thread's unlock may release it
    for (auto& t : threads) t.join();
    EXPECT_TRUE(tb::IsHandleLocked(h.get()));
    EXPECT_FALSE(tb::SetHandleSize(h.get(), 1 << 20)) << "a locked block must refuse to move";
    tb::HUnlock(h.get());
    EXPECT_FALSE(tb::IsHandleLocked(h.get()));
}

TEST(MemoryThreadsTest, AddressReferencesResolveWhileOthersComeAndGo) {
    int kept[16] = {};
    std::vector<tb::AddressRef> keptRefs;
    for (int& k : kept) keptRefs.push_back(tb::RefFromAddress(&k));
    const tb::AddressRef released = tb::RefFromAddress(&kept[0]);
    tb::ReleaseRef(released);

    std::atomic<bool> done{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (!done.load()) {
                for (std::size_t i = 0; i < keptRefs.size(); ++i)
                    if (tb::AddressFromRef(keptRefs[i]) != &kept[i]) ++faults;
                if (tb::AddressFromRef(released) != nullptr) ++faults;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t) {
        writers.emplace_back([&] {
            int local[64] = {};
            for (int round = 0; round < 40; ++round) {
                std::vector<tb::AddressRef> made;
                for (int& l : local) made.push_back(tb::RefFromAddress(&l));
                for (std::size_t i = 0; i < made.size(); ++i)
                    if (tb::AddressFromRef(made[i]) != &local[i]) ++faults;
                for (tb::AddressRef r : made) tb::ReleaseRef(r);
                for (tb::AddressRef r : made)
                    if (tb::AddressFromRef(r) != nullptr) ++faults;
            }
        });
    }
    for (auto& w : writers) w.join();
    done.store(true);
    for (auto& r : readers) r.join();
    EXPECT_EQ(faults.load(), 0);
    for (tb::AddressRef r : keptRefs) tb::ReleaseRef(r);
}

}  // namespace
