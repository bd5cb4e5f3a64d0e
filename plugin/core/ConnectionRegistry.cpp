// The connection registry over a counted list of 10-byte entries.
#include "plugin/core/ConnectionRegistry.h"

#include <array>

#include "kivo/HostAbi.h"
#include "plugin/core/CountedList.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"

namespace kivo {

namespace {

using EntryBytes = std::array<std::uint8_t, kRegistryEntrySize>;

// A decoded copy of an entry's fields, so changing one leaves the list as it was; EnableConnection
// edits the raw bytes and writes them back instead.
struct Entry {
    tb::Handle login = tb::kNullHandle;
    tb::Handle connection = tb::kNullHandle;
    bool enabled = false;
};

// The read's result is not tested: an index out of range leaves the zeroed buffer as it is, and
// the caller gets null handles with enabled false.
Entry ReadEntry(tb::Handle registry, int index) {
    EntryBytes bytes{};
    ReadCountedListElement(registry, index, bytes.data());
    return {abi::GetU32(bytes.data() + kEntryLogin), abi::GetU32(bytes.data() + kEntryConnection),
            bytes[kEntryEnabled] != 0};
}

// Index of the connection's entry, or -1; `entry` receives it.
int FindEntry(tb::Handle registry, tb::Handle connection, Entry* entry = nullptr) {
    // RegisterConnection stores whatever handle it is given, so a search for null could match an
    // entry whose connection field is 0. LoginForDbproc also relies on this test when its first
    // search finds nothing.
    if (connection == tb::kNullHandle) return -1;
    EntryBytes bytes{};
    const int index = FindCountedListElement(registry, kEntryConnection, connection, bytes.data());
    // The list search fills `bytes` only on a match, so after a miss the caller's entry holds null
    // handles and is disabled.
    if (entry != nullptr)
        *entry = {abi::GetU32(bytes.data() + kEntryLogin), abi::GetU32(bytes.data() + kEntryConnection),
                  bytes[kEntryEnabled] != 0};
    return index;
}

// The record stays locked just long enough to copy the pointer out. Null means either that the
// record could not be locked or that it holds no DBPROCESS.
DBPROCESS* RecordDbproc(tb::Handle connection) {
    RecordLock<ProcRecord> record(connection);
    return record ? record->dbproc : nullptr;
}

void EmptyLastCommand(tb::Handle connection) {
    RecordLock<ProcRecord> record(connection);
    if (!record) return;
    record->lastCommand[0] = 0;
    record->lastCommand[1] = 0;
}

}  // namespace

tb::Handle NewConnectionRegistry() { return NewCountedList(kRegistryEntrySize); }

// No search for an existing entry is made. Registering a connection twice gives two entries;
// lookups then see the earlier one, and each UnregisterConnection removes one.
bool RegisterConnection(PluginContext& context, tb::Handle connection, tb::Handle login) {
    EntryBytes bytes{};
    abi::Put32(bytes.data() + kEntryLogin, login);
    abi::Put32(bytes.data() + kEntryConnection, connection);
    bytes[kEntryEnabled] = 1;
    bytes[kEntryReserved] = 0;
    // The append comes first so that a failed registration leaves the connection's record
    // untouched.
    if (!AppendCountedListElement(context.connectionRegistry, bytes.data())) return false;
    EmptyLastCommand(connection);
    return true;
}

void UnregisterConnection(PluginContext& context, tb::Handle connection) {
    const int index = FindEntry(context.connectionRegistry, connection);
    if (index >= 0) RemoveCountedListElement(context.connectionRegistry, index);
}

bool IsRegisteredConnection(const PluginContext& context, tb::Handle connection) {
    Entry entry;
    // The search must stay on the left of &&, because it fills `entry` before `enabled` is read.
    return FindEntry(context.connectionRegistry, connection, &entry) >= 0 && entry.enabled;
}

std::int16_t ConnectionStatus(const PluginContext& context, tb::Handle connection) {
    Entry entry;
    const int index = FindEntry(context.connectionRegistry, connection, &entry);
    if (index < 0) return kConnectionUnknown;
    // A disabled entry answers busy without asking DB-Library.
    if (!entry.enabled) return kConnectionBusy;
    const DbFunctionTable* db = context.db;
    // When the function table or its dbisavail pointer is null, the entry's enabled byte alone
    // decides, and the answer is available.
    if (db != nullptr && db->dbisavail != nullptr && !db->dbisavail(RecordDbproc(connection)))
        return kConnectionBusy;
    return kConnectionAvailable;
}

tb::Handle FindConnectionByDbproc(const PluginContext& context, DBPROCESS* dbproc) {
    // RecordDbproc gives null for a record it cannot lock, so a null `dbproc` would match the
    // first such entry.
    if (dbproc == nullptr) return tb::kNullHandle;
    const tb::HandleLock registry(context.connectionRegistry);  // once for the whole search
    const int count = CountedListCount(registry);
    for (int i = 0; i < count; ++i) {
        // The registry lock keeps the element's address valid here, and `i` stays below the count
        // read under that same lock.
        const tb::Handle connection = abi::GetU32(CountedListElement(registry, i) + kEntryConnection);
        if (RecordDbproc(connection) == dbproc) return connection;
    }
    return tb::kNullHandle;
}

// Searches twice: from DBPROCESS to connection, then from connection to entry. A miss in the first
// passes null to FindEntry, which answers -1, and so yields a null login.
tb::Handle LoginForDbproc(const PluginContext& context, DBPROCESS* dbproc) {
    const int index = FindEntry(context.connectionRegistry, FindConnectionByDbproc(context, dbproc));
    return index >= 0 ? ReadEntry(context.connectionRegistry, index).login : tb::kNullHandle;
}

void EnableConnection(PluginContext& context, tb::Handle connection) {
    const int index = FindEntry(context.connectionRegistry, connection);
    if (index < 0) return;
    EntryBytes bytes{};
    // The whole entry is read first because the write replaces all of its bytes; the login and
    // connection handles must survive the change.
    ReadCountedListElement(context.connectionRegistry, index, bytes.data());
    bytes[kEntryEnabled] = 1;
    WriteCountedListElement(context.connectionRegistry, index, bytes.data());
}

int RegisteredConnectionCount(const PluginContext& context) {
    return CountedListCount(context.connectionRegistry);
}

}  // namespace kivo
