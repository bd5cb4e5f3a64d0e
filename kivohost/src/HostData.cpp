// Host tables and records kept in SQLite. Table n lives in the SQLite table
// "t<n>" with the column "record" (the record number) and one column "f<k>"
// per field; kivo_tables and kivo_fields describe the host structure, and
// kivo_record_numbers the highest record number each table has given.
#include "HostData.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "toolbox/Text.h"

namespace kivohost {
namespace {

// Keeps host tables, records and named sets, with SQLite as the store and HostTable objects as the
// working copy. Open creates the bookkeeping tables and LoadCatalog rebuilds the HostTable list
// from them; from then on a table is reached by its number. A record enters table.values through
// NewRecord or LoadRecord, is changed there by the caller, and goes back through SaveRecord and a
// prepared statement. Saves gather in one open transaction that CommitRecords ends, so whatever
// opens a transaction of its own must call that first. Sets and selections live in memory and hold
// record numbers.
struct TypeName {
    FieldType type;
    const char* name;
};
// Both name lookups and IsKnownFieldType search this one list, so a type left out of it has no
// script name and is refused by CreateTable.
constexpr std::array<TypeName, 11> kTypeNames = {{
    {FieldType::Alpha, "alpha"},     {FieldType::Real, "real"},       {FieldType::Text, "text"},
    {FieldType::Picture, "picture"}, {FieldType::Date, "date"},       {FieldType::Boolean, "boolean"},
    {FieldType::Subtable, "subtable"}, {FieldType::Integer, "integer"}, {FieldType::LongInteger, "longint"},
    {FieldType::Time, "time"},       {FieldType::Blob, "blob"},
}};

// SQL names are built from numbers, so a host name with spaces or quotes never becomes part of a
// statement; it is stored as bound text instead.
std::string SqlTable(int number) { return "t" + std::to_string(number); }
// Takes the position in HostTable::fields, counted from 0, and gives the column counted from 1:
// position 0 is "f1", the same number kivo_fields stores as field_number.
std::string SqlColumn(std::size_t field) { return "f" + std::to_string(field + 1); }

// The declared type follows what BindValue binds: dates go in as ISO text, and the types not
// listed here are whole numbers. A subtable gets a column without a type, which keeps the column
// positions equal to the field positions.
const char* SqlColumnType(FieldType type) {
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Text:
        case FieldType::Date: return "TEXT";
        case FieldType::Real: return "REAL";
        case FieldType::Picture:
        case FieldType::Blob: return "BLOB";
        case FieldType::Subtable: return "";
        default: return "INTEGER";
    }
}

// Binds one field's value in place; `scratch` keeps a converted form (UTF-8
// text, an ISO date) until the statement has run. Host characters below 128
// are their UTF-8 selves, so such texts go in unconverted.
void BindValue(Statement& st, int index, FieldType type, const FieldValue& v, std::string& scratch) {
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Text:
            if (tb::IsAscii(v.bytes)) {
                st.bindTextInPlace(index, v.bytes);
            } else {
                scratch = tb::MacRomanToUtf8(v.bytes);
                st.bindTextInPlace(index, scratch);
            }
            break;
        case FieldType::Real: st.bind(index, v.real); break;
        case FieldType::Date:
            scratch = FormatIsoDate(v.date);
            st.bindTextInPlace(index, scratch);
            break;
        case FieldType::Picture:
        case FieldType::Blob: st.bindBlobInPlace(index, v.bytes); break;
        // A subtable has no value here, but its parameter must still be filled because the
        // statement has one mark for each field.
        case FieldType::Subtable: st.bindNull(index); break;
        default: st.bind(index, static_cast<std::int64_t>(v.number)); break;
    }
}

// The reverse of BindValue: what that function converted on the way in is converted back here, by
// the same field type.
FieldValue ColumnValue(const Statement& st, int col, FieldType type) {
    FieldValue v;
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Text: v.bytes = tb::Utf8ToMacRoman(st.bytes(col)); break;
        case FieldType::Real: v.real = st.real(col); break;
        // A text that does not parse as a date reads as a default HostDate, so a bad cell does not
        // stop the record from loading.
        case FieldType::Date: v.date = ParseIsoDate(st.bytes(col)).value_or(HostDate{}); break;
        case FieldType::Picture:
        case FieldType::Blob: v.bytes = st.bytes(col); break;
        case FieldType::Subtable: break;
        default: v.number = static_cast<std::int32_t>(st.int64(col)); break;
    }
    return v;
}

}  // namespace

// The comparison is exact, so "real" is found and "Real" gives nullopt.
std::optional<FieldType> FieldTypeFromName(std::string_view name) {
    for (const auto& t : kTypeNames)
        if (name == t.name) return t.type;
    return std::nullopt;
}

// The returned text is a constant, so callers need not copy or free it. FieldTypeFromName does not
// accept "unknown" back.
const char* FieldTypeName(FieldType type) {
    for (const auto& t : kTypeNames)
        if (type == t.type) return t.name;
    return "unknown";
}

// Takes a plain number because type codes also arrive as raw bytes, and a code has to be checked
// before it is treated as a FieldType.
bool IsKnownFieldType(int code) {
    return std::any_of(kTypeNames.begin(), kTypeNames.end(),
                       [code](const TypeName& t) { return static_cast<int>(t.type) == code; });
}

// Returns a database with its catalog loaded, or nullptr with the reason in `error`. The half-made
// object is dropped on failure, and its destructor has no batch to commit then.
std::unique_ptr<HostData> HostData::Open(const std::string& path, std::string& error) {
    std::unique_ptr<HostData> data(new HostData());
    if (!data->db_.open(path.empty() ? ":memory:" : path, error)) return nullptr;
    // IF NOT EXISTS lets the same text run on a new file and on one that already holds tables.
    if (!data->db_.exec("CREATE TABLE IF NOT EXISTS kivo_tables(number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
                        "CREATE TABLE IF NOT EXISTS kivo_fields(table_number INTEGER, field_number INTEGER,"
                        " name TEXT, type INTEGER, length INTEGER, mandatory INTEGER, indexed INTEGER,"
                        " is_unique INTEGER, PRIMARY KEY(table_number, field_number));"
                        "CREATE TABLE IF NOT EXISTS kivo_record_numbers(table_number INTEGER PRIMARY KEY,"
                        " last_record INTEGER NOT NULL);",
                        error))
        return nullptr;
    if (!data->LoadCatalog(error)) return nullptr;
    return data;
}

// Rebuilds the HostTable list in table number order. Each table is added to tables_ after its
// fields, selection and last record number are in place.
bool HostData::LoadCatalog(std::string& error) {
    Statement tables(db_, "SELECT number, name FROM kivo_tables ORDER BY number");
    if (!tables.ok()) { error = db_.lastError(); return false; }
    while (tables.step() == SQLITE_ROW) {
        auto table = std::make_unique<HostTable>();
        table->number = static_cast<int>(tables.int64(0));
        table->name = tables.bytes(1);
        // Table(n) reads position n - 1, so the numbers must run 1, 2, 3. With stored numbers 1
        // and 3, the second row meets TableCount() + 1 = 2, and 3 is refused.
        if (table->number != TableCount() + 1) {
            error = "the database's tables are not numbered from 1 without gaps";
            return false;
        }
        // The field number is not read back: the order of the rows gives it, field k landing at
        // position k - 1.
        Statement fields(db_, "SELECT name, type, length, mandatory, indexed, is_unique FROM kivo_fields"
                              " WHERE table_number = ? ORDER BY field_number");
        fields.bind(1, static_cast<std::int64_t>(table->number));
        while (fields.step() == SQLITE_ROW)
            table->fields.push_back(FieldDef{fields.bytes(0), static_cast<FieldType>(fields.int64(1)),
                                             static_cast<int>(fields.int64(2)), fields.int64(3) != 0,
                                             fields.int64(4) != 0, fields.int64(5) != 0});
        // The selection starts as the whole table in ascending order. LoadLastRecord depends on
        // that order, since it takes the last entry as the highest record.
        Statement records(db_, "SELECT record FROM " + SqlTable(table->number) + " ORDER BY record");
        while (records.step() == SQLITE_ROW) table->selection.push_back(records.int64(0));
        if (!LoadLastRecord(*table, error)) return false;
        tables_.push_back(std::move(table));
    }
    return true;
}

// The highest record number the table has given: the one written down, the
// table's highest record, or what SQLite counted for tables made with
// AUTOINCREMENT by earlier versions, whichever is highest.
bool HostData::LoadLastRecord(HostTable& table, std::string& error) {
    // Needs the ascending selection made by LoadCatalog; an empty one leaves lastRecord at 0.
    if (!table.selection.empty()) table.lastRecord = table.selection.back();
    Statement written(db_, "SELECT last_record FROM kivo_record_numbers WHERE table_number = ?");
    if (!written.ok()) { error = db_.lastError(); return false; }
    written.bind(1, static_cast<std::int64_t>(table.number));
    if (written.step() == SQLITE_ROW) table.lastRecord = std::max(table.lastRecord, written.int64(0));
    Statement counted(db_, "SELECT seq FROM sqlite_sequence WHERE name = ?");  // not there without AUTOINCREMENT
    // A database without an AUTOINCREMENT table has no sqlite_sequence, so failing to prepare this
    // statement is normal and not reported.
    if (counted.ok()) {
        counted.bindText(1, SqlTable(table.number));
        if (counted.step() == SQLITE_ROW) table.lastRecord = std::max(table.lastRecord, counted.int64(0));
    }
    // With records 1 to 5 stored and 7 written down, lastRecord is 7 and this is false: SQLite
    // would choose 6, so SaveRecord binds 8 itself. An empty table that has given no number
    // compares 0 with 0 and may leave the choice to SQLite.
    table.lastRecordIsHighest = table.lastRecord == (table.selection.empty() ? 0 : table.selection.back());
    return true;
}

// Checks the whole definition before touching the database, then makes the table, its indexes and
// its catalog rows in one transaction. The HostTable is added after the commit, so a refused
// definition or a failed insert leaves the list in memory as it was.
int HostData::CreateTable(const std::string& name, const std::vector<FieldDef>& fields, std::string& error) {
    if (name.empty()) { error = "a table needs a name"; return 0; }
    if (FindTable(name) != 0) { error = "a table named " + name + " exists already"; return 0; }
    if (fields.empty()) { error = "table " + name + " needs at least one field"; return 0; }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        if (f.name.empty()) { error = "field " + std::to_string(i + 1) + " has no name"; return 0; }
        // Each name is compared with the ones before it; ResolveFieldReference takes the first
        // match, so a second field of the same name could not be reached.
        for (std::size_t j = 0; j < i; ++j)
            if (fields[j].name == f.name) { error = "two fields are named " + f.name; return 0; }
        if (!IsKnownFieldType(static_cast<int>(f.type))) { error = "field " + f.name + " has an unknown type"; return 0; }
        if (f.type == FieldType::Alpha && (f.length < 1 || f.length > kivo::abi::kMaxAlphaLength)) {
            error = "alpha field " + f.name + " needs a length from 1 to 80";
            return 0;
        }
    }
    // The SQL below starts with BEGIN, which SQLite refuses inside an open transaction, so a
    // running batch has to end here.
    CommitRecords();
    // The next number without a gap, as LoadCatalog requires when the file is opened again.
    const int number = TableCount() + 1;
    // For table 2 with an alpha and a real field this becomes CREATE TABLE t2(record INTEGER
    // PRIMARY KEY, f1 TEXT, f2 REAL). INTEGER PRIMARY KEY makes "record" SQLite's own row id,
    // which SaveRecord relies on when it binds null for a new number and asks for the last
    // inserted row id.
    std::string sql = "BEGIN; CREATE TABLE " + SqlTable(number) + "(record INTEGER PRIMARY KEY";
    for (std::size_t i = 0; i < fields.size(); ++i) sql += ", " + SqlColumn(i) + " " + SqlColumnType(fields[i].type);
    sql += ");";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A unique field gets one index, the unique one, even when it is also marked as indexed.
        // That index is what makes a later save with a duplicate value fail.
        if (!fields[i].unique && !fields[i].indexed) continue;
        sql += std::string("CREATE ") + (fields[i].unique ? "UNIQUE " : "") + "INDEX " + SqlTable(number) + "_" +
               SqlColumn(i) + " ON " + SqlTable(number) + "(" + SqlColumn(i) + ");";
    }
    // The text may fail after its BEGIN has run, so the transaction is rolled back. The second
    // message goes to its own string to keep the first one for the caller.
    if (!db_.exec(sql, error)) { std::string ignored; db_.exec("ROLLBACK", ignored); return 0; }
    bool stored = true;
    {
        Statement st(db_, "INSERT INTO kivo_tables(number, name) VALUES(?, ?)");
        st.bind(1, static_cast<std::int64_t>(number));
        st.bindText(2, name);
        stored = st.step() == SQLITE_DONE;
    }
    // `stored` also ends the loop, so the first failed insert leaves the remaining fields untried.
    for (std::size_t i = 0; stored && i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        Statement st(db_, "INSERT INTO kivo_fields VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, static_cast<std::int64_t>(number));
        st.bind(2, static_cast<std::int64_t>(i + 1));
        st.bindText(3, f.name);
        st.bind(4, static_cast<std::int64_t>(f.type));
        // Length has a meaning for alpha fields alone; the others store 0 whatever the caller
        // gave.
        st.bind(5, static_cast<std::int64_t>(f.type == FieldType::Alpha ? f.length : 0));
        st.bind(6, static_cast<std::int64_t>(f.mandatory));
        st.bind(7, static_cast<std::int64_t>(f.indexed || f.unique));
        st.bind(8, static_cast<std::int64_t>(f.unique));
        stored = st.step() == SQLITE_DONE;
    }
    if (!stored) {
        // The message is fetched before the rollback, which runs a statement of its own and would
        // replace it.
        error = db_.lastError();
        std::string ignored;
        db_.exec("ROLLBACK", ignored);
        return 0;
    }
    if (!db_.exec("COMMIT", error)) return 0;
    auto table = std::make_unique<HostTable>();
    table->number = number;
    table->name = name;
    table->fields = fields;
    // The same adjustments as in the stored rows, so the table looks alike now and after the file
    // is opened again.
    for (FieldDef& f : table->fields) {
        if (f.type != FieldType::Alpha) f.length = 0;
        f.indexed = f.indexed || f.unique;
    }
    tables_.push_back(std::move(table));
    return number;
}

// Numbers count from 1; 0, negative and too large numbers give nullptr. The list holds pointers,
// so a returned table stays in place when more tables are created.
HostTable* HostData::Table(int number) {
    if (number < 1 || number > TableCount()) return nullptr;
    return tables_[static_cast<std::size_t>(number - 1)].get();
}

// Compares UTF-8 bytes exactly, so upper and lower case count as different names.
int HostData::FindTable(std::string_view name) const {
    for (const auto& t : tables_)
        if (t->name == name) return t->number;
    return 0;
}

// For "[People]Name" the bracket closes at 7, so the table name is the 6 characters from 1 and the
// field name is what follows from 8. The first closing bracket ends the table name, and the field
// number returned counts from 1.
std::optional<std::pair<int, int>> HostData::ResolveFieldReference(std::string_view reference) const {
    if (reference.size() < 3 || reference[0] != '[') return std::nullopt;
    auto close = reference.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    int table = FindTable(reference.substr(1, close - 1));
    if (table == 0) return std::nullopt;
    std::string_view fieldName = reference.substr(close + 1);
    const auto& fields = tables_[static_cast<std::size_t>(table - 1)]->fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == fieldName) return std::make_pair(table, static_cast<int>(i) + 1);
    return std::nullopt;
}

// Leaves `values` empty, so code that reads a field must check `current` for kNoRecord first. The
// handles lent for the record are given up with it.
void HostData::ReleaseCurrent(HostTable& table) {
    table.lent.clear();
    table.values.clear();
    table.current = kNoRecord;
}

// Starts a blank record in memory; nothing reaches SQLite until SaveRecord. Unsaved changes to the
// previous record are dropped, and so are the handles lent for it.
void HostData::NewRecord(HostTable& table) {
    table.lent.clear();
    // The sizes match when a record was current before, and then its storage is used again; after
    // ReleaseCurrent the list is empty and is built anew.
    if (table.values.size() == table.fields.size()) {
        for (FieldValue& v : table.values) {  // blank again, keeping the texts' room
            v.real = 0;
            v.number = 0;
            v.date = HostDate{};
            v.bytes.clear();
        }
    } else {
        table.values.assign(table.fields.size(), FieldValue{});
    }
    table.current = kNewRecord;
}

// The row is found before the old record is released, so an unknown number returns false and
// leaves the current record as it was. The selection does not change.
bool HostData::LoadRecord(HostTable& table, std::int64_t number) {
    // This uses the connection that holds the open batch, so records saved but not yet committed
    // are found too.
    Statement st(db_, "SELECT * FROM " + SqlTable(table.number) + " WHERE record = ?");
    st.bind(1, number);
    if (st.step() != SQLITE_ROW) return false;
    ReleaseCurrent(table);
    // Column 0 is the record number, hence field i is read from column i + 1.
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        table.values.push_back(ColumnValue(st, static_cast<int>(i) + 1, table.fields[i].type));
    table.current = number;
    return true;
}

// The table's INSERT (new record) or UPDATE statement, prepared once and
// kept (reset after each step, every parameter bound again for the next);
// nullptr when it cannot be prepared.
Statement* HostData::RecordStatement(HostTable& table, bool isNew) {
    // Both statements take the fields as parameters 1 to n and the record number as n + 1, so
    // SaveRecord binds them the same way. For table 1 with two fields they are INSERT INTO t1(f1,
    // f2, record) VALUES(?, ?, ?) and UPDATE t1 SET f1 = ?, f2 = ? WHERE record = ?.
    std::unique_ptr<Statement>& kept = isNew ? table.insertRecord : table.updateRecord;
    if (kept) return kept.get();
    std::string sql;
    if (isNew) {
        sql = "INSERT INTO " + SqlTable(table.number) + "(";
        std::string marks;
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            sql += SqlColumn(i) + ", ";
            marks += "?, ";
        }
        sql += "record) VALUES(" + marks + "?)";
    } else {
        sql = "UPDATE " + SqlTable(table.number) + " SET ";
        for (std::size_t i = 0; i < table.fields.size(); ++i) sql += (i ? ", " : "") + SqlColumn(i) + " = ?";
        sql += " WHERE record = ?";
    }
    auto statement = std::make_unique<Statement>(db_, sql);
    // A statement that could not be prepared is not kept, so the next save tries again.
    if (!statement->ok()) return nullptr;
    kept = std::move(statement);
    return kept.get();
}

// Writes the current record as an insert or an update, opening a batch when none runs. After an
// insert the record takes its number and joins the selection; after a failure it stays current
// with its values.
bool HostData::SaveRecord(HostTable& table, std::string& error) {
    if (table.current == kNoRecord) { error = "table " + table.name + " has no current record"; return false; }
    const bool isNew = table.current == kNewRecord;
    Statement* st = RecordStatement(table, isNew);
    if (st == nullptr) {
        error = "record of " + table.name + " not saved: " + db_.lastError();
        return false;
    }
    if (!inBatch_) {
        std::string ignored;
        inBatch_ = db_.exec("BEGIN", ignored);  // without a batch each record is its own transaction
    }
    // The list grows before the first bind, because statements point into these strings; growing
    // it between binds could move them. It is shared by all tables and does not shrink.
    if (bound_.size() < table.fields.size()) bound_.resize(table.fields.size());
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        BindValue(*st, static_cast<int>(i) + 1, table.fields[i].type, table.values[i], bound_[i]);
    // A new record's number is left to SQLite (cheaper) when SQLite's choice,
    // one above the highest stored, is the next number anyway.
    const int numberIndex = static_cast<int>(table.fields.size()) + 1;
    // With records 1 to 5 and the flag set, null lets SQLite choose 6. After those records are
    // deleted the flag is off and 6 is bound, where SQLite would start again at 1.
    if (!isNew)
        st->bind(numberIndex, table.current);
    else if (table.lastRecordIsHighest)
        st->bindNull(numberIndex);
    else
        st->bind(numberIndex, table.lastRecord + 1);
    const bool saved = st->step() == SQLITE_DONE;
    if (!saved) error = "record of " + table.name + " not saved: " + db_.lastError();
    // A kept statement must be reset before it can be bound again, after a failed step as well.
    sqlite3_reset(st->get());
    if (saved && isNew) {
        const std::int64_t number = sqlite3_last_insert_rowid(db_.get());
        // Compared before lastRecord is raised two lines below; the other order would make this
        // false each time.
        table.lastRecordIsHighest = number > table.lastRecord;
        table.current = number;
        table.lastRecord = std::max(number, table.lastRecord);
        table.lastRecordWritten = false;
        table.selection.push_back(table.current);
    }
    // Autocommit is on when no transaction is open, so with inBatch_ set it shows that SQLite
    // ended the batch itself. An ordinary failure, such as a duplicate in a unique field, undoes
    // that one statement and the batch goes on.
    if (!saved && inBatch_ && sqlite3_get_autocommit(db_.get())) {  // SQLite rolled the whole batch back
        std::fprintf(stderr, "kivohost: %s; the records saved since the last commit are lost\n", error.c_str());
        inBatch_ = false;
        batchRecords_ = 0;
        for (auto& t : tables_) t->lastRecordIsHighest = false;  // lost records keep their numbers
    }
    // Without a batch the number is written at once, since no later commit would do it. Inside a
    // batch each call counts, a failed save included.
    if (!inBatch_)
        WriteLastRecords();
    else if (++batchRecords_ >= kRecordsPerBatch)
        CommitRecords();
    return saved;
}

// Writes down the record numbers given since the last time (inside the
// batch when one is open, so they are committed with the records).
void HostData::WriteLastRecords() {
    for (const auto& table : tables_) {
        // Tables that gave no number since the last write are skipped, so a commit costs one row
        // for each changed table.
        if (table->lastRecordWritten) continue;
        if (!writeLastRecord_)
            writeLastRecord_ = std::make_unique<Statement>(
                db_, "INSERT OR REPLACE INTO kivo_record_numbers(table_number, last_record) VALUES(?, ?)");
        Statement& st = *writeLastRecord_;
        st.bind(1, static_cast<std::int64_t>(table->number));
        st.bind(2, table->lastRecord);
        // On failure the flag stays false, and the next call tries the same number again.
        if (st.step() == SQLITE_DONE)
            table->lastRecordWritten = true;
        else
            std::fprintf(stderr, "kivohost: record numbers of %s not written: %s\n", table->name.c_str(),
                         db_.lastError().c_str());
        sqlite3_reset(st.get());
    }
}

// Ends the batch; calling it without one does nothing, so callers need not check.
void HostData::CommitRecords() {
    if (!inBatch_) return;
    // Must come before COMMIT so that the numbers and their records are stored together.
    WriteLastRecords();
    inBatch_ = false;
    batchRecords_ = 0;
    std::string error;
    if (!db_.exec("COMMIT", error)) std::fprintf(stderr, "kivohost: saved records not written: %s\n", error.c_str());
}

// Commits a batch that has not reached its full size. The body runs while db_ is still open, and
// the kept statements, declared after db_, are destroyed before it.
HostData::~HostData() { CommitRecords(); }

// Moves the current record and leaves the selection alone.
bool HostData::GotoRecord(HostTable& table, std::int64_t number) { return LoadRecord(table, number); }

// Counts stored rows, those of the open batch included; a new record not yet saved is not among
// them.
std::int64_t HostData::CountRecords(const HostTable& table) {
    Statement st(db_, "SELECT COUNT(*) FROM " + SqlTable(table.number));
    return st.step() == SQLITE_ROW ? st.int64(0) : 0;
}

// Removes the rows but keeps lastRecord, so numbers are not given again: after records 1 to 5 the
// next one is 6.
bool HostData::DeleteRecords(HostTable& table, std::string& error) {
    if (!db_.exec("DELETE FROM " + SqlTable(table.number), error)) return false;
    // An empty table agrees with SQLite's own numbering just when no number was ever given.
    table.lastRecordIsHighest = table.lastRecord == 0;
    ReleaseCurrent(table);
    table.selection.clear();
    // The sets stay, with their references; they lose their records because those numbers no
    // longer exist.
    for (auto& [name, set] : sets_)
        if (set.table == table.number) set.records.clear();
    return true;
}

tb::Handle HostData::Lend(HostTable& table, std::string_view bytes) {
    tb::OwnedHandle h(tb::NewHandleFromBytes(bytes.data(), bytes.size()));
    // The raw handle is taken before the move, which leaves `h` empty. A null handle is returned
    // but not kept.
    tb::Handle raw = h.get();
    if (raw != tb::kNullHandle) table.lent.push_back(std::move(h));
    return raw;
}

// Tells a handle the table will dispose of itself from one the plug-in made; whoever disposes of
// handles must ask this first.
bool HostData::IsLent(const HostTable& table, tb::Handle h) {
    return std::any_of(table.lent.begin(), table.lent.end(), [h](const tb::OwnedHandle& o) { return o.get() == h; });
}

// Compares the handle itself, not what it holds. The map does not move its entries, so the result
// stays good until that set is cleared.
HostData::NamedSet* HostData::FindSet(tb::Handle reference) {
    for (auto& [name, set] : sets_)
        if (set.reference.get() == reference) return &set;
    return nullptr;
}

// A name already in use keeps its reference, so a handle given out earlier still names the set,
// now empty and possibly for another table.
void HostData::CreateSet(int table, const std::string& name) {
    NamedSet& set = sets_[name];
    set.table = table;
    set.records.clear();
    if (!set.reference) set.reference = tb::OwnedHandle(tb::NewHandle(sizeof(std::int32_t)));
}

tb::Handle HostData::AddToSet(HostTable& table, tb::Handle reference, const std::string& name) {
    NamedSet* set = nullptr;
    if (reference != tb::kNullHandle) {
        set = FindSet(reference);
    } else {
        auto it = sets_.find(name);
        if (it == sets_.end()) {
            CreateSet(table.number, name);
            it = sets_.find(name);
        }
        set = &it->second;
    }
    // Both kNoRecord (-1) and kNewRecord (-3) fail the last test, since neither has a number to
    // add. A set made just above remains even so.
    if (set == nullptr || set->table != table.number || table.current <= 0) return tb::kNullHandle;
    std::vector<std::int64_t>& records = set->records;
    if (records.empty() || records.back() < table.current) {
        records.push_back(table.current);  // records are mostly added in the order they were made
    } else {
        // The last entry is not below the current number here, so the search cannot run off the
        // end. In {2, 5, 9}, adding 5 finds it and changes nothing, and adding 7 inserts it before
        // 9.
        auto at = std::lower_bound(records.begin(), records.end(), table.current);
        if (*at != table.current) records.insert(at, table.current);
    }
    return set->reference.get();
}

// The set's records become the selection and the first of them the current record. An unknown set,
// or one of another table, changes nothing.
bool HostData::UseSet(HostTable& table, const std::string& name) {
    auto it = sets_.find(name);
    if (it == sets_.end() || it->second.table != table.number) return false;
    // The numbers are copied, so later additions to the set do not alter the selection.
    table.selection.assign(it->second.records.begin(), it->second.records.end());
    if (table.selection.empty())
        ReleaseCurrent(table);
    else
        LoadRecord(table, table.selection.front());
    return true;
}

// The set's reference goes with it; a name that is not there is ignored.
void HostData::ClearSet(const std::string& name) { sets_.erase(name); }

}  // namespace kivohost
