// Host structure look-ups, records and the row set, against the fake host.
#include <gtest/gtest.h>

#include "host_fake_host.h"
#include "plugin/host/HostRecords.h"
#include "plugin/host/HostStructure.h"

namespace kivo::testhost {
namespace {

using abi::HostService;

TEST_F(HostBridgeTest, TablesAndFieldsAreCountedAndNamed) {
    EXPECT_EQ(CountTables(context), 2);
    EXPECT_EQ(CountFields(context, 1), 10);
    // The fixture has two tables, so the host refuses number 9.
    EXPECT_EQ(CountFields(context, 9), 0) << "a host error counts as no fields";
    EXPECT_EQ(GetTableName(context, 1), "People");
    EXPECT_EQ(GetTableName(context, 9), "") << "a host error gives an empty name";
    EXPECT_EQ(GetBracketedTableName(context, 1), "[People]");
    EXPECT_EQ(GetFieldName(context, 1, 2), "Salary");
    // Field 9 is Start; 11 is its type code, not a position.
    EXPECT_EQ(GetFieldType(context, 1, 9), 11);
}

TEST_F(HostBridgeTest, FieldReferencesAreBuiltAndResolved) {
    const FieldReference reference = GetFieldReference(context, 1, 8);
    EXPECT_EQ(reference.reference, "[People]Id");
    EXPECT_EQ(reference.type, 9);
    // The reverse look-up, from name to number: Born is the fifth field of People.
    EXPECT_EQ(FindField(context, 1, "Born"), 5);

    const FieldAddress found = ResolveFieldReference(context, "[People]Kids");
    EXPECT_EQ(found.table, 1);
    EXPECT_EQ(found.field, 7);
    // The table exists and only the field is unknown, yet the table number is not kept.
    const FieldAddress missing = ResolveFieldReference(context, "[People]Nobody");
    EXPECT_EQ(missing.table, 0) << "an unresolved reference gives table 0";
    EXPECT_EQ(missing.field, 0);

    // A host that answers numbers together with an error still means "no field".
    host.onCall = [](std::int32_t, std::uint8_t* block) {
        // The hook runs before the refusal, and a refused call returns before ResolveReference
        // could clear these slots. The caller therefore sees table 1 and field 1 beside a nonzero
        // error word.
        abi::Put16(block + hb::Table, 1);
        abi::Put16(block + hb::Field, 1);
    };
    host.refusedServices.insert(static_cast<int>(HostService::ResolveFieldName));
    EXPECT_FALSE(ResolveFieldReference(context, "[People]Name").found());
}

TEST_F(HostBridgeTest, RecordCallsClearTheFlagWordAndReportErrors) {
    // False is the good outcome here: the fake host accepts both calls.
    EXPECT_FALSE(CreateRecord(context, 1));
    EXPECT_FALSE(SaveRecord(context, 1));
    host.refusedServices.insert(static_cast<int>(HostService::SaveRecord));
    EXPECT_TRUE(SaveRecord(context, 1)) << "SaveRecord answers true when the host reports an error";
    // The log holds the word as it was on entry, so this checks what the bridge sent in the three
    // calls so far, including the refused one.
    for (const HostCall& call : host.calls) EXPECT_EQ(call.recordFlag, 0) << "offset 400 must be 0";
    EXPECT_EQ(GetRecordNumber(context, 1), 4001);
}

TEST_F(HostBridgeTest, RowSetSendsItsNameOnlyWhileTheReferenceIsZero) {
    CreateRowSet(context, 1);
    // Zero means that the host has not given a reference yet; the first addition replaces it.
    std::uint32_t reference = 0;
    AddRecordToRowSet(context, 1, reference);
    EXPECT_EQ(reference, host.nextSetReference) << "the host's set reference is kept for the next call";
    AddRecordToRowSet(context, 1, reference);
    UseRowSet(context, 1);
    ClearRowSet(context);

    // One create, two additions, one use and one clear. The assertion stops the test here if a
    // call is missing, as the indexing below would run past the log.
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_EQ(host.calls[0].selector, -static_cast<int>(HostService::CreateSet));
    EXPECT_EQ(host.calls[0].name, "zzDBSet");
    EXPECT_EQ(host.calls[1].name, "zzDBSet") << "the first addition names the set";
    // The log entry was made before the host answered, so it still shows the 0 that was sent.
    EXPECT_EQ(host.calls[1].pointer, 0u);
    EXPECT_EQ(host.calls[2].name, "") << "later additions pass the reference instead of the name";
    EXPECT_EQ(host.calls[2].pointer, host.nextSetReference);
    EXPECT_EQ(host.calls[3].selector, -static_cast<int>(HostService::UseSet));
    EXPECT_EQ(host.calls[3].name, "zzDBSet");
    EXPECT_EQ(host.calls[4].selector, -static_cast<int>(HostService::ClearSet));
}

TEST_F(HostBridgeTest, RowTickOnlyForHostsFromVersion0500) {
    // One below the limit; 0x0500 further down is the first version that gets the tick, so the two
    // values pin the comparison from both sides.
    context.hostVersion = 0x04FF;
    RowTick(context);
    EXPECT_EQ(host.count(HostService::RowTick), 0u) << "older hosts get no row tick";
    context.hostVersion = 0x0500;
    RowTick(context);
    EXPECT_EQ(host.count(HostService::RowTick), 1u);
}

}  // namespace
}  // namespace kivo::testhost
