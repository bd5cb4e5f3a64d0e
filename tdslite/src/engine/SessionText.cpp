// Text and image by text pointer: readtext returns a slice, writetext
// replaces the value (at once, or from the bulk data that follows
// "writetext bulk").
#include "engine/SessionImpl.h"
#include "engine/SqlFunctions.h"

namespace tdslite::engine {
namespace {

// Reads and replaces text and image values addressed by a text pointer. A pointer is accepted only
// if its object and column ids match the named column; its rowid then selects the row. A plain
// writetext calls writeText at once, whereas the bulk form only stores its target in pendingBulk_,
// and receiveBulkData later passes that target and the data to the same writeText.
struct TextColumnRef {
    std::string table, column;
};

// "table.column" (with optional owner/database prefixes) at pos.
TextColumnRef parseTextColumn(const std::vector<Token>& toks, std::size_t& pos)
{
    std::vector<std::string> parts;
    if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
    parts.push_back(toks[pos++].text);
    // Leaves pos on the first token after the name. Empty parts are skipped, so db..t.c yields db,
    // t and c, of which only the last two are returned.
    while (toks[pos].isOp(".")) {
        ++pos;
        if (toks[pos].isOp(".")) continue;
        if (toks[pos].kind != TokKind::Ident) throw SqlError(Msg::Syntax, {toks[pos].text});
        parts.push_back(toks[pos++].text);
    }
    if (parts.size() < 2) throw SqlError(Msg::Syntax, {parts.back()});
    return {parts[parts.size() - 2], parts.back()};
}

std::string hex(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s = "0x";
    // The unsigned loop variable keeps bytes from 0x80 up from becoming negative indexes.
    for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
    return s;
}

}  // namespace

// Looks the table and column up at the time of writing, because in the bulk case they may have
// changed since the statement ran.
void SessionImpl::writeText(const std::string& table, const std::string& column, const std::string& pointer,
                            std::string_view data)
{
    auto info = findTable(db_.get(), "main", table);
    if (!info) throw SqlError(Msg::UnknownObject, {table});
    const ColumnInfo* c = info->column(column);
    if (!c || !c->type.isLob()) throw SqlError(Msg::InvalidColumn, {column});
    std::int32_t objectId = 0, colid = 0;
    std::int64_t rowid = 0;
    // A pointer that decodes but belongs to another table or column is refused, since its rowid
    // would pick an unrelated row here.
    if (!readTextPointer(pointer, objectId, colid, rowid) || objectId != info->id || colid != c->colid) {
        throw SqlError(Msg::BadTextPointer, {hex(pointer)});
    }
    const SqlValue value = c->type.base == BaseType::Text ? SqlValue::ofText(std::string(data)) : SqlValue::ofBlob(std::string(data));
    run("UPDATE " + quoteIdent(info->name) + " SET " + quoteIdent(c->name) + " = ?1 WHERE rowid = ?2",
        {value, SqlValue::ofInt(rowid)});
    // No changed row means that the rowid no longer exists, so the pointer is stale.
    if (sqlite3_changes(db_.get()) != 1) throw SqlError(Msg::BadTextPointer, {hex(pointer)});
    lastRowcount_ = 1;
}

void SessionImpl::execWritetext(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    const bool bulk = toks[pos].is("bulk");
    if (bulk) ++pos;
    const TextColumnRef ref = parseTextColumn(toks, pos);
    if (toks[pos].kind != TokKind::Binary) throw SqlError(Msg::Syntax, {toks[pos].text});
    const std::string pointer = toks[pos++].text;
    if (toks[pos].is("timestamp") && toks[pos + 1].isOp("=")) pos += 3;  // the text timestamp is not checked
    if (toks[pos].is("with") && toks[pos + 1].is("log")) pos += 2;
    if (bulk) {
        if (pos != s.end) throw SqlError(Msg::Syntax, {toks[pos].text});
        // Only the table is looked up now; a wrong column or pointer comes to light in writeText
        // once the data arrives.
        auto info = findTable(db_.get(), "main", ref.table);
        if (!info) throw SqlError(Msg::UnknownObject, {ref.table});
        pendingBulk_ = BulkTarget{ref.table, ref.column, pointer};
        lastRowcount_ = 0;
        return;
    }
    if (toks[pos].kind != TokKind::String && toks[pos].kind != TokKind::Binary) throw SqlError(Msg::Syntax, {toks[pos].text});
    writeText(ref.table, ref.column, pointer, toks[pos].text);
    if (pos + 1 != s.end) throw SqlError(Msg::Syntax, {toks[pos + 1].text});
}

void SessionImpl::receiveBulkData(std::string_view data, ResultSink& sink)
{
    Output out(sink);
    const std::vector<Token> none(1);
    ExecContext ctx{out, {}, none};
    // Data that comes with no target pending is dropped, and only finish is called.
    if (pendingBulk_) {
        const BulkTarget target = *pendingBulk_;
        // Cleared before the write, so a failed write does not leave its target behind for the
        // next data.
        pendingBulk_.reset();
        try {
            writeText(target.table, target.column, target.pointer, data);
            done(ctx, kDoneFinal, 1, true);
        } catch (const SqlError& e) {
            // The SqlError ends here as a message and an error done, so finish below still runs.
            reportError(ctx, e.message, 1);
            done(ctx, kDoneError, 0, false);
        }
    }
    out.finish();
}

void SessionImpl::execReadtext(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    const TextColumnRef ref = parseTextColumn(toks, pos);
    if (toks[pos].kind != TokKind::Binary) throw SqlError(Msg::Syntax, {toks[pos].text});
    const std::string pointer = toks[pos++].text;
    // evaluate moves pos past each expression, so offset must be read before size.
    const SqlValue offset = evaluate(ctx, pos);
    const SqlValue size = evaluate(ctx, pos);
    while (pos < s.end && (toks[pos].is("holdlock") || toks[pos].is("noholdlock") || toks[pos].is("readpast"))) ++pos;
    if (pos != s.end) throw SqlError(Msg::Syntax, {toks[pos].text});

    auto info = findTable(db_.get(), "main", ref.table);
    if (!info) throw SqlError(Msg::UnknownObject, {ref.table});
    const ColumnInfo* c = info->column(ref.column);
    if (!c || !c->type.isLob()) throw SqlError(Msg::InvalidColumn, {ref.column});
    std::int32_t objectId = 0, colid = 0;
    std::int64_t rowid = 0;
    if (!readTextPointer(pointer, objectId, colid, rowid) || objectId != info->id || colid != c->colid) {
        throw SqlError(Msg::BadTextPointer, {hex(pointer)});
    }
    std::string sql = "SELECT " + quoteIdent(c->name);
    // The timestamp, if the table has one, becomes result column 1, which is read again below.
    if (info->timestampColumn >= 0) sql += ", " + quoteIdent(info->columns[static_cast<std::size_t>(info->timestampColumn)].name);
    Stmt q = prepare(sql + " FROM " + quoteIdent(info->name) + " WHERE rowid = ?1", {SqlValue::ofInt(rowid)});
    if (step(q) != SQLITE_ROW) throw SqlError(Msg::BadTextPointer, {hex(pointer)});
    SqlValue v = readColumn(q.get(), 0);
    const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, offset.integer));
    const std::int64_t length = size.integer;
    // Offset and size count bytes: abcdef with offset 2 and size 3 gives cde. A negative offset
    // starts at 0, one at or past the end gives an empty value, and a size of 0 or less takes the
    // rest. Null stays null.
    if (!v.isNull()) v.bytes = from >= v.bytes.size() ? std::string() : v.bytes.substr(from, length > 0 ? static_cast<std::size_t>(length) : std::string::npos);
    Column format = wireColumn(c->type, c->name);
    format.table = info->name;
    format.baseColumn = c->name;
    Value value = toWire(v, c->type, textsize_);
    // The statement's own pointer goes back with the slice; a null value carries neither pointer
    // nor timestamp.
    if (!value.isNull()) {
        value.hasTextPointer = true;
        std::copy(pointer.begin(), pointer.end(), value.textPointer.begin());
        if (info->timestampColumn >= 0 && sqlite3_column_bytes(q.get(), 1) == 8) {
            const auto* ts = static_cast<const std::uint8_t*>(sqlite3_column_blob(q.get(), 1));
            std::copy(ts, ts + 8, value.textTimestamp.begin());
        }
    }
    ResultSink& sink = ctx.out.sink();
    sink.rowFormat(std::vector<Column>{format});
    sink.row(std::vector<Value>{value});
    lastRowcount_ = 1;
    done(ctx, kDoneFinal, 1, true);
}

}  // namespace tdslite::engine
