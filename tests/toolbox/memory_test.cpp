// Relocatable blocks, plain blocks, the memory error, injected allocation
// failures and address references.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "toolbox/Memory.h"

namespace {

constexpr tb::Handle kIndexMask = (1u << 20) - 1;

class MemoryTest : public ::testing::Test {
protected:
    void TearDown() override { tb::testing::FailNthAllocation(0); }
};

TEST_F(MemoryTest, NewBlocksAreZeroFilledOrCopied) {
    tb::OwnedHandle zeros(tb::NewHandle(16));
    ASSERT_TRUE(zeros) << "NewHandle(16) failed with MemError " << tb::MemError();
    EXPECT_EQ(tb::MemError(), tb::noErr);
    EXPECT_EQ(tb::GetHandleSize(zeros.get()), 16u);
    tb::HandleLock lock(zeros.get());
    EXPECT_EQ(std::vector<std::uint8_t>(lock.data(), lock.data() + 16), std::vector<std::uint8_t>(16, 0))
        << "a new block is zero-filled";

    const char text[] = "abc";
    tb::OwnedHandle copy(tb::NewHandleFromBytes(text, 3));
    tb::HandleLock copyLock(copy.get());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copyLock.data()), 3), "abc");

    tb::OwnedHandle empty(tb::NewHandle(0));
    EXPECT_NE(tb::HandleAddress(empty.get()), nullptr) << "an empty block still has an address";
}

TEST_F(MemoryTest, ReleasedHandleNeverResolves) {
    const int before = tb::testing::LiveHandleCount();
    const tb::Handle h = tb::NewHandle(8);
    ASSERT_NE(h, tb::kNullHandle);
    EXPECT_EQ(tb::testing::LiveHandleCount(), before + 1);
    tb::DisposeHandle(h);
    EXPECT_EQ(tb::testing::LiveHandleCount(), before);
    EXPECT_FALSE(tb::IsValidHandle(h)) << "a released handle must not be valid";
    EXPECT_EQ(tb::HandleAddress(h), nullptr);
    EXPECT_EQ(tb::GetHandleSize(h), 0u);
    EXPECT_EQ(tb::MemError(), tb::nilHandleErr);
    EXPECT_FALSE(tb::SetHandleSize(h, 4));
    tb::DisposeHandle(h);  // a second release is ignored
    EXPECT_EQ(tb::testing::LiveHandleCount(), before);
    EXPECT_FALSE(tb::IsValidHandle(tb::kNullHandle));
    EXPECT_FALSE(tb::IsValidHandle(0xFFFFFFFFu)) << "a number never issued must not resolve";
}

TEST_F(MemoryTest, ReusedSlotGetsANewGeneration) {
    const tb::Handle old = tb::NewHandle(4);
    tb::DisposeHandle(old);
    // Allocate until the old slot comes round again.
    std::vector<tb::OwnedHandle> held;
    tb::Handle reused = tb::kNullHandle;
    for (int i = 0; i < 100000 && reused == tb::kNullHandle; ++i) {
        held.emplace_back(tb::NewHandle(1));
        if ((held.back().get() & kIndexMask) == (old & kIndexMask)) reused = held.back().get();
    }
    ASSERT_NE(reused, tb::kNullHandle) << "the freed slot was never reused";
    EXPECT_NE(reused, old) << "the reused slot must carry a new generation";
    EXPECT_TRUE(tb::IsValidHandle(reused));
    EXPECT_FALSE(tb::IsValidHandle(old)) << "the stale handle must not resolve to the slot's new block";
}

TEST_F(MemoryTest, HandlesAreNeverZeroAcrossGenerationWrap) {
    for (int i = 0; i < 2 * 4096 + 10; ++i) {
        const tb::Handle h = tb::NewHandle(1);
        ASSERT_NE(h, tb::kNullHandle) << "allocation " << i;
        ASSERT_NE(h >> 20, 0u) << "generation 0 issued at allocation " << i;
        tb::DisposeHandle(h);
    }
}

TEST_F(MemoryTest, ResizeKeepsContents) {
    tb::OwnedHandle h(tb::NewHandle(100));
    {
        tb::HandleLock lock(h.get());
        for (int i = 0; i < 100; ++i) lock.data()[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_TRUE(tb::SetHandleSize(h.get(), 100000)) << "MemError " << tb::MemError();
    ASSERT_EQ(tb::GetHandleSize(h.get()), 100000u);
    {
        tb::HandleLock lock(h.get());
        for (int i = 0; i < 100; ++i) ASSERT_EQ(lock.data()[i], i) << "byte " << i << " after growing";
        for (int i = 100; i < 100000; ++i) ASSERT_EQ(lock.data()[i], 0) << "grown byte " << i << " not zero";
    }
    ASSERT_TRUE(tb::SetHandleSize(h.get(), 10));
    tb::HandleLock lock(h.get());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lock.data()[i], i) << "byte " << i << " after shrinking";
}

TEST_F(MemoryTest, LockedBlockStaysPutAndRefusesGrowthThatMoves) {
    tb::OwnedHandle h(tb::NewHandle(64));
    tb::HLock(h.get());
    tb::HLock(h.get());  // nested
    std::uint8_t* address = tb::HandleAddress(h.get());
    EXPECT_FALSE(tb::SetHandleSize(h.get(), 1 << 20)) << "growth past the block's room must fail while locked";
    EXPECT_EQ(tb::MemError(), tb::memLockedErr);
    EXPECT_EQ(tb::GetHandleSize(h.get()), 64u);
    EXPECT_TRUE(tb::SetHandleSize(h.get(), 32)) << "shrinking in place is allowed while locked";
    EXPECT_TRUE(tb::SetHandleSize(h.get(), 64)) << "growing back within the room does not move";
    EXPECT_EQ(tb::HandleAddress(h.get()), address) << "a locked block moved";
    tb::HUnlock(h.get());
    EXPECT_TRUE(tb::IsHandleLocked(h.get())) << "one unlock of two locks leaves the block locked";
    EXPECT_FALSE(tb::SetHandleSize(h.get(), 1 << 20));
    tb::HUnlock(h.get());
    EXPECT_FALSE(tb::IsHandleLocked(h.get()));
    EXPECT_TRUE(tb::SetHandleSize(h.get(), 1 << 20)) << "an unlocked block may move";
}

TEST_F(MemoryTest, GrowthInSmallStepsMovesRarelyAndKeepsContents) {
    tb::OwnedHandle h(tb::NewHandle(0));
    std::uint8_t* address = tb::HandleAddress(h.get());
    int moves = 0;
    constexpr std::size_t kStep = 100, kSteps = 10000;
    for (std::size_t step = 1; step <= kSteps; ++step) {
        ASSERT_TRUE(tb::SetHandleSize(h.get(), step * kStep)) << "step " << step;
        tb::HandleLock lock(h.get());
        if (lock.data() != address) ++moves;
        address = lock.data();
        lock.data()[step * kStep - 1] = static_cast<std::uint8_t>(step);
    }
    EXPECT_LT(moves, 40) << "a block grown 10,000 times moved " << moves << " times";
    tb::HandleLock lock(h.get());
    for (std::size_t step = 1; step <= kSteps; ++step)
        ASSERT_EQ(lock.data()[step * kStep - 1], static_cast<std::uint8_t>(step)) << "byte of step " << step;
}

TEST_F(MemoryTest, BytesRegrownAfterShrinkingReadAsZeros) {
    for (const std::size_t size : {std::size_t{64}, std::size_t{1} << 20}) {
        tb::OwnedHandle h(tb::NewHandle(size));
        {
            tb::HandleLock lock(h.get());
            std::memset(lock.data(), 0xFF, size);
        }
        ASSERT_TRUE(tb::SetHandleSize(h.get(), 10));
        ASSERT_TRUE(tb::SetHandleSize(h.get(), size));
        tb::HandleLock lock(h.get());
        for (std::size_t i = 0; i < 10; ++i) ASSERT_EQ(lock.data()[i], 0xFF) << "kept byte " << i;
        for (std::size_t i = 10; i < size; ++i) ASSERT_EQ(lock.data()[i], 0) << "regrown byte " << i << " of " << size;
    }
}

struct AllocationCase {
    const char* name;
    std::function<bool()> allocate;  // true on success
};

TEST_F(MemoryTest, NthAllocationFailsWithMemFullErr) {
    std::vector<tb::Handle> made;
    std::vector<void*> ptrs;
    tb::OwnedHandle growing(tb::NewHandle(1));
    std::size_t growTo = 1;
    const std::vector<AllocationCase> cases = {
        {"NewHandle", [&] { made.push_back(tb::NewHandle(8)); return made.back() != tb::kNullHandle; }},
        {"NewHandleFromBytes", [&] { made.push_back(tb::NewHandleFromBytes("x", 1)); return made.back() != tb::kNullHandle; }},
        {"SetHandleSize growth", [&] { return tb::SetHandleSize(growing.get(), growTo *= 2); }},
        {"NewPtr", [&] { ptrs.push_back(tb::NewPtr(8)); return ptrs.back() != nullptr; }},
    };
    for (const AllocationCase& c : cases) {
        tb::testing::FailNthAllocation(2);
        EXPECT_TRUE(c.allocate()) << c.name << ": the first allocation should succeed";
        EXPECT_EQ(tb::MemError(), tb::noErr) << c.name;
        EXPECT_FALSE(c.allocate()) << c.name << ": the second allocation should fail";
        EXPECT_EQ(tb::MemError(), tb::memFullErr) << c.name;
        EXPECT_TRUE(c.allocate()) << c.name << ": injection applies once";
        EXPECT_EQ(tb::MemError(), tb::noErr) << c.name;
    }
    tb::testing::FailNthAllocation(1);
    EXPECT_TRUE(tb::SetHandleSize(growing.get(), 1)) << "shrinking is no allocation";
    EXPECT_FALSE(tb::SetHandleSize(growing.get(), 4096)) << "the pending failure hits the next growth";
    for (tb::Handle h : made) tb::DisposeHandle(h);
    for (void* p : ptrs) tb::DisposePtr(p);
}

TEST_F(MemoryTest, PlainBlocksAndFreeMem) {
    const std::int32_t before = tb::FreeMem();
    void* p = tb::NewPtr(1 << 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(p)[12345], 0) << "NewPtr is zero-filled";
    EXPECT_LE(tb::FreeMem(), before - (1 << 20)) << "live bytes count against the free-memory figure";
    tb::DisposePtr(p);
    EXPECT_EQ(tb::FreeMem(), before);
    tb::PurgeMem(1000);
    EXPECT_EQ(tb::MemError(), tb::noErr);
    EXPECT_GT(tb::CompactMem(1000), 0);
}

TEST_F(MemoryTest, BlockMoveHandlesOverlap) {
    char buffer[] = "abcdefgh";
    tb::BlockMove(buffer, buffer + 2, 5);
    EXPECT_STREQ(buffer, "ababcdeh");
    tb::BlockMove(buffer + 2, buffer, 5);
    EXPECT_STREQ(buffer, "abcdedeh");
}

TEST_F(MemoryTest, AddressReferencesResolveUntilReleased) {
    int a = 1, b = 2;
    EXPECT_EQ(tb::RefFromAddress(nullptr), 0u);
    EXPECT_EQ(tb::AddressFromRef(0), nullptr);
    const tb::AddressRef ra = tb::RefFromAddress(&a);
    const tb::AddressRef rb = tb::RefFromAddress(&b);
    ASSERT_NE(ra, 0u);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(tb::AddressFromRef(ra), &a);
    EXPECT_EQ(tb::AddressFromRef(rb), &b);
    tb::ReleaseRef(ra);
    EXPECT_EQ(tb::AddressFromRef(ra), nullptr) << "a released reference must not resolve";
    const tb::AddressRef again = tb::RefFromAddress(&b);
    EXPECT_EQ(tb::AddressFromRef(ra), nullptr) << "nor after its slot is reused";
    tb::ReleaseRef(again);
    tb::ReleaseRef(rb);
    tb::AddressRef scoped = 0;
    {
        tb::ScopedRef ref(&a);
        scoped = ref.get();
        EXPECT_EQ(tb::AddressFromRef(scoped), &a);
    }
    EXPECT_EQ(tb::AddressFromRef(scoped), nullptr) << "ScopedRef releases at the end of its scope";
}

}  // namespace
