// Cursors in Transact-SQL batches and procedures: declare c cursor for
// select ... [for read only | for update [of ...]], open (starts the select),
// fetch (reads its next row as a one-row result, or into variables;
// @@sqlstatus says 2 once the rows are used up), close and deallocate. A
// procedure's cursors are deallocated when it ends.
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

const Token& cursorName(const std::vector<Token>& toks, std::size_t pos)
{
    const Token& t = toks[pos];
    if (t.kind != TokKind::Ident || isStatementKeyword(t))
        throw SqlError(Msg::Syntax, {t.kind == TokKind::End ? "end of batch" : t.text});
    return t;
}

}  // namespace

// Searches from the newest declaration back, so a procedure finds its own cursor before one of the
// same name in its caller. The reference points into cursors_, and declaring or erasing a cursor
// can invalidate it.
SessionImpl::Cursor& SessionImpl::findCursor(const std::vector<Token>& toks, std::size_t pos)
{
    const Token& name = cursorName(toks, pos);
    for (auto it = cursors_.rbegin(); it != cursors_.rend(); ++it) {
        if (it->name == name.text) return *it;
    }
    throw SqlError(Msg::CursorNotFound, {name.text});
}

// Reads the rest of each running select into memory and ends it, so that afterwards no cursor
// holds an active SQLite statement. execFetch then takes its rows from the buffer, in the same
// order.
void SessionImpl::bufferOpenCursors()
{
    for (Cursor& c : cursors_) {
        if (!c.pending) continue;
        std::vector<SqlValue> raw(c.plan.columns.size());
        std::vector<Value> values(c.plan.columns.size());
        // A negative rowsLeft means no limit. Buffering does not lower rowsLeft, execFetch does
        // that as it hands out rows: with rowsLeft 3 at most 3 rows are stored, and three fetches
        // bring it to 0.
        const auto wanted = [&] { return c.rowsLeft < 0 || c.buffered.size() < static_cast<std::size_t>(c.rowsLeft); };
        while (wanted() && step(*c.pending) == SQLITE_ROW) {
            readRow(c.plan, c.pending->get(), raw, values);
            c.buffered.push_back(values);
        }
        c.pending.reset();
    }
}

// A cursor's level is the nesting level that declared it. Called with 1, this keeps those of
// levels 0 and 1 and removes the deeper ones, along with any select still pending in them.
void SessionImpl::deallocateCursorsBelow(int level)
{
    std::erase_if(cursors_, [&](const Cursor& c) { return c.level > level; });
}

// Keeps just the text of the select; execOpen parses and translates it, so the cursor has no plan
// or row format until then.
void SessionImpl::execDeclareCursor(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    const Token& name = cursorName(toks, s.begin + 1);
    std::size_t pos = s.begin + 3;  // after "cursor"
    if (!toks[pos].is("for")) throw SqlError(Msg::Syntax, {toks[pos].text});
    const std::size_t selectAt = ++pos;
    if (!toks[selectAt].is("select")) throw SqlError(Msg::Syntax, {toks[selectAt].text});
    // The select ends where "for read only" or "for update [of ...]" begins.
    const std::size_t selectEnd = findTopLevel(toks, selectAt, s.end, [&](const Token& t) {
        const Token* next = &t + 1;
        return t.is("for") && (next->is("read") || next->is("update"));
    });
    if (selectEnd != s.end) {
        std::size_t p = selectEnd + 1;
        if (toks[p].is("read") && toks[p + 1].is("only")) p += 2;
        else if (toks[p].is("update")) {
            ++p;
            if (toks[p].is("of")) {
                // For "of a, b" the first pass steps onto a and then the comma, the second onto b
                // and then past it, where the missing comma ends the loop. The names are checked
                // but not kept.
                do ++p; while (p < s.end && toks[p].kind == TokKind::Ident && toks[++p].isOp(","));
            }
        }
        if (p != s.end) throw SqlError(Msg::Syntax, {toks[p].kind == TokKind::End ? "end of batch" : toks[p].text});
    }
    // A name is unique within its scope; a procedure's cursor may hide one of its caller.
    for (const Cursor& other : cursors_) {
        if (other.name == name.text && other.level == nestLevel_) throw SqlError(Msg::CursorExists, {name.text});
    }
    Cursor c;
    c.name = name.text;
    c.level = nestLevel_;
    const std::size_t from = toks[selectAt].offset;
    const std::size_t to = selectEnd < toks.size() && toks[selectEnd].kind != TokKind::End ? toks[selectEnd].offset
                                                                                           : ctx.source.size();
    c.select = std::string(ctx.source.substr(from, to - from));
    cursors_.push_back(std::move(c));
}

// Tokenizes, parses and translates the saved text afresh at each open. The cursor is changed only
// after prepare has succeeded, so a failed open leaves it closed and able to be opened again.
void SessionImpl::execOpen(const Statement& s, ExecContext& ctx)
{
    Cursor& c = findCursor(ctx.toks, s.begin + 1);
    if (s.end != s.begin + 2) throw SqlError(Msg::Syntax, {ctx.toks[s.begin + 2].text});
    if (c.open) throw SqlError(Msg::CursorAlreadyOpen, {c.name});
    const auto toks = tokenize(c.select);
    if (!toks) throw SqlError(Msg::Syntax, {c.name});
    const std::vector<Statement> list = parseStatements(*toks, 0, toks->size() - 1);
    if (list.size() != 1 || list.front().kind != StmtKind::Select) throw SqlError(Msg::Syntax, {c.name});
    // Variables take their values now, as the select starts.
    std::vector<SqlValue> binds;
    Translator tr(*toks, *this, binds);
    SelectPlan plan = tr.select(list.front().begin, list.front().end, nullptr);
    if (plan.assignment || !plan.intoTable.empty()) throw SqlError(Msg::Syntax, {c.name});
    Stmt stmt = prepare(plan.sql, binds);
    c.format.clear();
    for (const OutputColumn& col : plan.columns) c.format.push_back(col.meta);
    c.plan = std::move(plan);
    c.pending.emplace(std::move(stmt));
    c.buffered.clear();
    // The row limit is copied at open, so changing rowcount_ later does not affect this cursor; -1
    // stands for no limit.
    c.rowsLeft = rowcount_ > 0 ? rowcount_ : -1;
    c.open = true;
    lastRowcount_ = 0;
}

// A row comes from the buffer if it holds any, otherwise from the pending select. sqlstatus_ is 0
// after a row, 1 after an error and 2 when no row is left.
void SessionImpl::execFetch(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.begin + 1;
    if (toks[pos].is("next")) ++pos;  // fetch [next] c
    Cursor& c = findCursor(toks, pos);
    ++pos;
    std::vector<std::string> into;
    if (pos < s.end && toks[pos].is("into")) {
        ++pos;
        while (pos < s.end && toks[pos].kind == TokKind::Variable) {
            into.push_back(toks[pos++].text);
            if (pos < s.end && toks[pos].isOp(",")) ++pos;
            else break;
        }
        if (into.empty()) throw SqlError(Msg::Syntax, {toks[pos].kind == TokKind::End ? "end of batch" : toks[pos].text});
    }
    if (pos != s.end) throw SqlError(Msg::Syntax, {toks[pos].text});
    if (!c.open) {
        sqlstatus_ = 1;
        throw SqlError(Msg::CursorNotOpen, {c.name});
    }
    // Checked before a row is taken, so that a mismatch does not lose one.
    if (!into.empty() && into.size() != c.format.size()) {
        sqlstatus_ = 1;
        throw SqlError(Msg::FetchIntoMismatch, {c.name});
    }
    std::vector<Value> row(c.plan.columns.size());
    bool found = false;
    if (c.rowsLeft == 0) {
        c.pending.reset();
        c.buffered.clear();
    } else if (!c.buffered.empty()) {
        row = std::move(c.buffered.front());
        c.buffered.pop_front();
        found = true;
    } else if (c.pending) {
        // Set ahead of the step, so that an exception from it or from readRow leaves the error
        // status behind; otherwise it is overwritten below.
        sqlstatus_ = 1;
        found = step(*c.pending) == SQLITE_ROW;
        if (found) {
            std::vector<SqlValue> raw(c.plan.columns.size());
            readRow(c.plan, c.pending->get(), raw, row);
        } else {
            // A finished SQLite statement starts over when stepped again, so it is dropped here;
            // later fetches find neither buffer nor select and report 2 again.
            c.pending.reset();
        }
    }
    if (found && c.rowsLeft > 0) --c.rowsLeft;
    sqlstatus_ = found ? 0 : 2;
    lastRowcount_ = found ? 1 : 0;
    // With no row left the variables keep their old values. Without into, the row format is sent
    // even then, so the client gets an empty result.
    if (!into.empty()) {
        if (found) {
            for (std::size_t i = 0; i < into.size(); ++i)
                assignVariable(into[i], fromWire(row[i], c.format[i]), typeOfWireColumn(c.format[i]));
        }
    } else {
        ctx.out.sink().rowFormat(c.format);
        if (found) ctx.out.sink().row(row);
    }
    lastError_ = 0;
    done(ctx, kDoneFinal, lastRowcount_, true);
}

// The declaration and its select text stay, so the cursor can be opened again and then starts a
// new run of the select.
void SessionImpl::execClose(const Statement& s, ExecContext& ctx)
{
    Cursor& c = findCursor(ctx.toks, s.begin + 1);
    if (s.end != s.begin + 2) throw SqlError(Msg::Syntax, {ctx.toks[s.begin + 2].text});
    if (!c.open) throw SqlError(Msg::CursorNotOpen, {c.name});
    c.open = false;
    c.pending.reset();
    c.buffered.clear();
}

void SessionImpl::execDeallocate(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    if (ctx.toks[pos].is("cursor")) ++pos;
    const Cursor& c = findCursor(ctx.toks, pos);
    if (s.end != pos + 1) throw SqlError(Msg::Syntax, {ctx.toks[pos + 1].text});
    cursors_.erase(cursors_.begin() + (&c - cursors_.data()));  // an open cursor is closed with it
}

}  // namespace tdslite::engine
