// The connection registry and the counted list under it: every operation,
// an empty registry, a registry that cannot grow, and closed connections.
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CountedList.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {
namespace {

// Stand-ins for client-library connections: only their addresses matter.
std::array<int, 4> gFakeDbprocs{};
// Each index gives a different address, which is what makes the connections distinguishable. The
// index must be 0 to 3, since operator[] does not check it.
DBPROCESS* FakeDbproc(int i) { return reinterpret_cast<DBPROCESS*>(&gFakeDbprocs[static_cast<std::size_t>(i)]); }

// dbisavail of a fake library: connection 2 is busy, all others available.
DBBOOL FakeIsAvail(DBPROCESS* dbproc) { return dbproc == FakeDbproc(2) ? 0 : 1; }

// Gives each test an empty registry and a function table in which the tests supply only dbisavail.
// Connections and logins are made as loose records, and a test registers those it needs. The
// fixture owns the blocks, and TearDown releases them whether or not they were registered.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 0 switches simulated allocation failures off, so that one left armed elsewhere cannot
        // upset this set-up.
        tb::testing::FailNthAllocation(0);
        context.connectionRegistry = NewConnectionRegistry();
        ASSERT_NE(context.connectionRegistry, tb::kNullHandle) << "no registry block";
        table.dbisavail = FakeIsAvail;
        // The context only points at the table, so the table has to live as long as the context
        // does; both are members of the fixture.
        context.db = &table;
    }
    void TearDown() override {
        tb::testing::FailNthAllocation(0);
        tb::DisposeHandle(context.connectionRegistry);
        for (tb::Handle h : owned) tb::DisposeHandle(h);
    }

    // Makes a connection record without registering it. The last command is not empty by default,
    // so that registration can be seen to clear it. The text is stored behind a single length byte
    // and may have at most 255 characters.
    tb::Handle NewConnection(DBPROCESS* dbproc, const char* lastCommand = "select 1") {
        const tb::Handle h = NewRecordBlock<ProcRecord>();
        RecordLock<ProcRecord> record(h);
        record->signature = kProcSignature;
        record->dbproc = dbproc;
        record->lastCommand[0] = static_cast<std::uint8_t>(std::strlen(lastCommand));
        std::memcpy(record->lastCommand + 1, lastCommand, std::strlen(lastCommand));
        owned.push_back(h);
        return h;
    }
    tb::Handle NewLogin() {
        const tb::Handle h = NewRecordBlock<LoginRecord>();
        RecordLock<LoginRecord> record(h);
        record->signature = kLoginSignature;
        owned.push_back(h);
        return h;
    }
    // Writes the enabled byte of entry `index` directly (no operation clears it).
    void SetEnabledByte(int index, std::uint8_t value) {
        tb::HandleLock lock(context.connectionRegistry);
        // Entries follow the list header one after another, so with a 4-byte header and 10-byte
        // entries, entry 2 starts at 4 + 2 * 10 = 24. The index must be that of an existing entry,
        // as nothing checks it here.
        lock.data()[kCountedListHeader + index * kRegistryEntrySize + kEntryEnabled] = value;
    }

    PluginContext context;
    DbFunctionTable table;
    std::vector<tb::Handle> owned;
};

TEST(CountedListTest, HeaderHoldsCountAndElementSize) {
    tb::OwnedHandle list(NewCountedList(10));
    ASSERT_TRUE(list) << "NewCountedList failed";
    EXPECT_EQ(tb::GetHandleSize(list.get()), 4u) << "an empty list is its 4-byte header";
    EXPECT_EQ(CountedListCount(list.get()), 0);
    EXPECT_EQ(CountedListElementSize(list.get()), 10u);
}

TEST(CountedListTest, AppendAndRemoveShiftLaterElementsDown) {
    tb::OwnedHandle list(NewCountedList(sizeof(std::int32_t)));
    // The element is passed by address and read back later from the list, so the list has to hold
    // a copy of v, not its address.
    for (std::int32_t v : {10, 20, 30, 40}) ASSERT_TRUE(AppendCountedListElement(list.get(), &v));
    // Index 1 holds 20. The elements 30 and 40 move down to indexes 1 and 2, and the block shrinks
    // from 20 to 16 bytes.
    RemoveCountedListElement(list.get(), 1);
    ASSERT_EQ(CountedListCount(list.get()), 3);
    EXPECT_EQ(tb::GetHandleSize(list.get()), 4u + 3 * 4) << "removal shrinks the block";
    std::int32_t v = 0;
    const std::array<std::int32_t, 3> expected{10, 30, 40};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ReadCountedListElement(list.get(), i, &v));
        EXPECT_EQ(v, expected[static_cast<std::size_t>(i)]) << "element " << i;
    }
    RemoveCountedListElement(list.get(), 3);  // out of range: nothing happens
    EXPECT_EQ(CountedListCount(list.get()), 3);
    EXPECT_FALSE(ReadCountedListElement(list.get(), 3, &v)) << "reading past the end must fail";
}

TEST(CountedListTest, FailedGrowthCountsNothing) {
    tb::OwnedHandle list(NewCountedList(sizeof(std::int32_t)));
    const std::int32_t v = 7;
    // 1 makes the next allocation fail. It is armed only now, after the list exists, so that it
    // hits the growth in the append.
    tb::testing::FailNthAllocation(1);
    EXPECT_FALSE(AppendCountedListElement(list.get(), &v)) << "append must report the failed growth";
    // Switched off again at once, so that no later allocation is hit.
    tb::testing::FailNthAllocation(0);
    // Had the count gone up without the block, later reads would run past its end.
    EXPECT_EQ(CountedListCount(list.get()), 0) << "the count grows only with the block";
}

TEST(CountedListTest, ClearEmptiesOnlyAListOfTheGivenElementSize) {
    tb::OwnedHandle list(NewCountedList(sizeof(std::int32_t)));
    for (std::int32_t v : {10, 20}) ASSERT_TRUE(AppendCountedListElement(list.get(), &v));
    // The list was made for 4-byte elements, so a request for 8 must be refused and leave both
    // elements in place.
    EXPECT_FALSE(ClearCountedList(list.get(), 8)) << "another element size is not this list";
    EXPECT_EQ(CountedListCount(list.get()), 2);
    EXPECT_TRUE(ClearCountedList(list.get(), sizeof(std::int32_t)));
    EXPECT_EQ(CountedListCount(list.get()), 0);
    EXPECT_EQ(tb::GetHandleSize(list.get()), 4u) << "a cleared list is its header again";
    // A null handle is refused with false like any other handle that is not such a list.
    EXPECT_FALSE(ClearCountedList(tb::kNullHandle, sizeof(std::int32_t)));
}

TEST_F(RegistryTest, RegisteredEntryHoldsLoginConnectionAndEnabledByte) {
    const tb::Handle login = NewLogin();
    const tb::Handle conn = NewConnection(FakeDbproc(0));
    ASSERT_TRUE(RegisterConnection(context, conn, login));
    // entry points into the registry block, so the lock must be held for as long as the bytes are
    // read.
    tb::HandleLock lock(context.connectionRegistry);
    const std::uint8_t* entry = lock.data() + kCountedListHeader;
    // The header is two 16-bit numbers: the count at offset 0 and the entry size at offset 2.
    EXPECT_EQ(abi::Get16(lock.data()), 1) << "entry count";
    EXPECT_EQ(abi::Get16(lock.data() + 2), 10) << "entry size";
    EXPECT_EQ(abi::GetU32(entry + kEntryLogin), login);
    EXPECT_EQ(abi::GetU32(entry + kEntryConnection), conn);
    EXPECT_EQ(entry[kEntryEnabled], 1);
    EXPECT_EQ(entry[kEntryReserved], 0);
}

TEST_F(RegistryTest, RegistrationEmptiesLastCommand) {
    const tb::Handle conn = NewConnection(FakeDbproc(0), "select * from t");
    ASSERT_TRUE(RegisterConnection(context, conn, NewLogin()));
    RecordLock<ProcRecord> record(conn);
    // The first byte is the length, so 0 means an empty command whatever characters follow it.
    EXPECT_EQ(record->lastCommand[0], 0) << "LastCommand must be empty after registration";
}

TEST_F(RegistryTest, TwoConnectionsOfOneLoginBothCarryIt) {
    const tb::Handle login = NewLogin();
    const tb::Handle a = NewConnection(FakeDbproc(0));
    const tb::Handle b = NewConnection(FakeDbproc(1));
    ASSERT_TRUE(RegisterConnection(context, a, login));
    ASSERT_TRUE(RegisterConnection(context, b, login));
    EXPECT_EQ(RegisteredConnectionCount(context), 2);
    // Both lookups must succeed: a second connection of the same login gets an entry of its own
    // and does not replace the first.
    EXPECT_EQ(LoginForDbproc(context, FakeDbproc(0)), login);
    EXPECT_EQ(LoginForDbproc(context, FakeDbproc(1)), login);
}

TEST_F(RegistryTest, FindByDbprocScansEntries) {
    const tb::Handle a = NewConnection(FakeDbproc(0));
    const tb::Handle b = NewConnection(FakeDbproc(1));
    // Both records already exist here, but the search goes through the registry and so does not
    // find them yet.
    EXPECT_EQ(FindConnectionByDbproc(context, FakeDbproc(0)), tb::kNullHandle) << "empty registry finds nothing";
    RegisterConnection(context, a, NewLogin());
    RegisterConnection(context, b, NewLogin());
    // The second entry is looked up before the first, so a search that stopped at entry 0 would be
    // noticed.
    EXPECT_EQ(FindConnectionByDbproc(context, FakeDbproc(1)), b);
    EXPECT_EQ(FindConnectionByDbproc(context, FakeDbproc(0)), a);
    EXPECT_EQ(FindConnectionByDbproc(context, FakeDbproc(3)), tb::kNullHandle) << "unknown DBPROCESS";
    EXPECT_EQ(FindConnectionByDbproc(context, nullptr), tb::kNullHandle) << "null DBPROCESS";
}

TEST_F(RegistryTest, UnregisterRemovesOnlyThatEntry) {
    const tb::Handle a = NewConnection(FakeDbproc(0));
    const tb::Handle b = NewConnection(FakeDbproc(1));
    const tb::Handle c = NewConnection(FakeDbproc(3));
    for (tb::Handle h : {a, b, c}) RegisterConnection(context, h, NewLogin());
    // b is the middle entry, so removing it moves c into its place. c must then still be found.
    UnregisterConnection(context, b);
    UnregisterConnection(context, b);  // no entry any more: nothing happens
    EXPECT_EQ(RegisteredConnectionCount(context), 2);
    EXPECT_TRUE(IsRegisteredConnection(context, a));
    EXPECT_FALSE(IsRegisteredConnection(context, b));
    EXPECT_TRUE(IsRegisteredConnection(context, c)) << "the later entry must survive the shift";
}

TEST_F(RegistryTest, ConnectionStatusCases) {
    const tb::Handle available = NewConnection(FakeDbproc(0));
    const tb::Handle busy = NewConnection(FakeDbproc(2));
    const tb::Handle disabled = NewConnection(FakeDbproc(1));
    const tb::Handle unknown = NewConnection(FakeDbproc(3));
    // The order of registration fixes the indexes: available is 0, busy is 1 and disabled is 2.
    // unknown is left out on purpose.
    for (tb::Handle h : {available, busy, disabled}) RegisterConnection(context, h, NewLogin());
    // Index 2 is the entry of disabled.
    SetEnabledByte(2, 0);
    EXPECT_EQ(ConnectionStatus(context, available), kConnectionAvailable);
    EXPECT_EQ(ConnectionStatus(context, busy), kConnectionBusy) << "dbisavail false means busy";
    // dbisavail answers 1 for this connection, so only the cleared byte can make it busy.
    EXPECT_EQ(ConnectionStatus(context, disabled), kConnectionBusy) << "a disabled entry is busy";
    EXPECT_EQ(ConnectionStatus(context, unknown), kConnectionUnknown);
    EXPECT_FALSE(IsRegisteredConnection(context, disabled)) << "IsRegistered is the enabled byte";
    EnableConnection(context, disabled);
    EXPECT_EQ(ConnectionStatus(context, disabled), kConnectionAvailable) << "EnableConnection sets the byte";
    EnableConnection(context, unknown);  // no entry: nothing happens
    // Still 3, so enabling an unregistered connection did not add an entry for it.
    EXPECT_EQ(RegisteredConnectionCount(context), 3);
}

TEST_F(RegistryTest, ClosedConnectionIsUnknown) {
    const tb::Handle conn = NewConnection(FakeDbproc(0));
    RegisterConnection(context, conn, NewLogin());
    // The entry is removed while the record still exists and the block is released afterwards, so
    // the registry never holds a dead handle. The checks then use only the old handle value.
    UnregisterConnection(context, conn);
    tb::DisposeHandle(conn);
    EXPECT_EQ(ConnectionStatus(context, conn), kConnectionUnknown) << "status of a closed connection";
    EXPECT_FALSE(IsRegisteredConnection(context, conn));
}

TEST_F(RegistryTest, RegistryThatCannotGrowRegistersNothing) {
    const tb::Handle conn = NewConnection(FakeDbproc(0));
    const tb::Handle login = NewLogin();
    // Armed after both records have been allocated, so that the failure hits the growth of the
    // registry and not the set-up.
    tb::testing::FailNthAllocation(1);
    EXPECT_FALSE(RegisterConnection(context, conn, login));
    tb::testing::FailNthAllocation(0);
    EXPECT_EQ(RegisteredConnectionCount(context), 0);
    EXPECT_FALSE(IsRegisteredConnection(context, conn));
    RecordLock<ProcRecord> record(conn);
    // The default "select 1" stores a length of 8. It must survive, so the command may be cleared
    // only once the entry has been added.
    EXPECT_NE(record->lastCommand[0], 0) << "an unregistered connection keeps its LastCommand";
}

}  // namespace
}  // namespace kivo
