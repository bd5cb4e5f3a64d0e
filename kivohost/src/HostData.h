// The host database: tables and fields (with a metadata table of their
// types, lengths and flags), records in SQLite, and per table a current
// record, a current selection, plus the named sets of the host language.
// Record numbers are never given twice, not even after records are deleted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Dates.h"
#include "Sqlite.h"
#include "kivo/HostAbi.h"
#include "toolbox/Memory.h"

namespace kivohost {

using kivo::abi::FieldType;

struct FieldDef {
    std::string name;  // UTF-8
    FieldType type = FieldType::Alpha;
    int length = 0;    // alpha fields: 1..80
    bool mandatory = false, indexed = false, unique = false;
};

// One field of a record. Alpha and text hold host (Mac OS Roman) characters,
// picture and blob their data; boolean, integer, long integer and time use `number`.
struct FieldValue {
    double real = 0;
    std::int32_t number = 0;
    HostDate date;
    std::string bytes;
};

inline constexpr std::int64_t kNoRecord = -1;   // the table has no current record
inline constexpr std::int64_t kNewRecord = -3;  // the current record is not saved yet

struct HostTable {
    int number = 0;
    std::string name;  // UTF-8
    std::vector<FieldDef> fields;
    std::int64_t current = kNoRecord;
    std::int64_t lastRecord = 0;           // the highest record number given so far
    bool lastRecordWritten = true;         // lastRecord is in kivo_record_numbers
    bool lastRecordIsHighest = true;       // the highest stored record is lastRecord (none: lastRecord is 0),
                                           // so SQLite's own next number is the next record number
    std::vector<FieldValue> values;        // the current record's fields
    std::vector<std::int64_t> selection;   // record numbers
    std::vector<tb::OwnedHandle> lent;     // data handles lent for the current record
    std::unique_ptr<Statement> insertRecord, updateRecord;  // prepared on first use, kept
};

class HostData {
public:
    // An empty path keeps the database in memory.
    static std::unique_ptr<HostData> Open(const std::string& path, std::string& error);
    ~HostData();
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;

    // The new table's number, or 0 with a message.
    int CreateTable(const std::string& name, const std::vector<FieldDef>& fields, std::string& error);
    int TableCount() const { return static_cast<int>(tables_.size()); }
    HostTable* Table(int number);
    int FindTable(std::string_view name) const;                       // 0 when none
    // "[Table]Field" → table and field numbers; nullopt when it names no field.
    std::optional<std::pair<int, int>> ResolveFieldReference(std::string_view reference) const;

    void NewRecord(HostTable& table);
    // Saved records are written in batches, each one transaction: a batch
    // ends after kRecordsPerBatch records or with CommitRecords, which the
    // host calls when a plug-in command returns and before it exits.
    bool SaveRecord(HostTable& table, std::string& error);
    void CommitRecords();
    static constexpr int kRecordsPerBatch = 10000;
    bool GotoRecord(HostTable& table, std::int64_t number);
    std::int64_t CountRecords(const HostTable& table);
    bool DeleteRecords(HostTable& table, std::string& error);

    // A handle holding `bytes`, owned by the table's current record.
    tb::Handle Lend(HostTable& table, std::string_view bytes);
    static bool IsLent(const HostTable& table, tb::Handle h);

    // Named sets. A set's reference is a toolbox handle owned by the set.
    void CreateSet(int table, const std::string& name);
    // Adds the table's current (saved) record; the set is `reference` or, when
    // it is 0, the set called `name` (made when missing). Returns the set's reference, 0 on failure.
    tb::Handle AddToSet(HostTable& table, tb::Handle reference, const std::string& name);
    bool UseSet(HostTable& table, const std::string& name);
    void ClearSet(const std::string& name);

private:
    HostData() = default;
    bool LoadCatalog(std::string& error);
    bool LoadRecord(HostTable& table, std::int64_t number);
    void ReleaseCurrent(HostTable& table);

    struct NamedSet {
        int table = 0;
        std::vector<std::int64_t> records;  // ascending, each once
        tb::OwnedHandle reference;
    };
    NamedSet* FindSet(tb::Handle reference);
    Statement* RecordStatement(HostTable& table, bool isNew);
    bool LoadLastRecord(HostTable& table, std::string& error);
    void WriteLastRecords();

    SqliteDb db_;
    std::vector<std::string> bound_;  // converted field values while a record statement runs
    std::unique_ptr<Statement> writeLastRecord_;
    bool inBatch_ = false;
    int batchRecords_ = 0;
    std::vector<std::unique_ptr<HostTable>> tables_;
    std::map<std::string, NamedSet> sets_;
};

// Type names of the script interface ("alpha", "real", ...) and back.
std::optional<FieldType> FieldTypeFromName(std::string_view name);
const char* FieldTypeName(FieldType type);
bool IsKnownFieldType(int code);

}  // namespace kivohost
