// Cursors in Transact-SQL batches: declare c cursor for select ... [for read
// only | for update [of ...]], open (runs the select and keeps its rows),
// fetch (the next row as a one-row result, or into variables; @@sqlstatus
// says 2 once the rows are used up), close and deallocate.
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

// Keeps what a select sends instead of passing it on.
class RowsKeeper : public ResultSink {
public:
    explicit RowsKeeper(ResultSink& client) : client_(client) {}
    void rowFormat(std::span<const Column> columns) override { format.assign(columns.begin(), columns.end()); }
    void row(std::span<const Value> values) override { rows.emplace_back(values.begin(), values.end()); }
    void computeFormat(std::uint16_t, std::span<const ComputeColumn>, std::span<const std::uint8_t>) override {}
    void computeRow(std::uint16_t, std::span<const Value>) override {}
    void orderBy(std::span<const std::uint8_t>) override {}
    void message(const Message& m) override { client_.message(m); }
    void done(DoneKind, std::uint16_t, std::uint16_t, std::int32_t) override {}
    void returnStatus(std::int32_t) override {}
    void outputParams(std::span<const Column>, std::span<const Value>) override {}
    void databaseChanged(const std::string&, const std::string&) override {}
    bool cancelled() override { return client_.cancelled(); }

    std::vector<Column> format;
    std::vector<std::vector<Value>> rows;

private:
    ResultSink& client_;
};

const Token& cursorName(const std::vector<Token>& toks, std::size_t pos)
{
    const Token& t = toks[pos];
    if (t.kind != TokKind::Ident || isStatementKeyword(t))
        throw SqlError(Msg::Syntax, {t.kind == TokKind::End ? "end of batch" : t.text});
    return t;
}

}  // namespace

SessionImpl::Cursor& SessionImpl::findCursor(const std::vector<Token>& toks, std::size_t pos)
{
    const Token& name = cursorName(toks, pos);
    auto it = cursors_.find(name.text);
    if (it == cursors_.end()) throw SqlError(Msg::CursorNotFound, {name.text});
    return it->second;
}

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
                do ++p; while (p < s.end && toks[p].kind == TokKind::Ident && toks[++p].isOp(","));
            }
        }
        if (p != s.end) throw SqlError(Msg::Syntax, {toks[p].kind == TokKind::End ? "end of batch" : toks[p].text});
    }
    if (cursors_.count(name.text)) throw SqlError(Msg::CursorExists, {name.text});
    Cursor c;
    c.name = name.text;
    const std::size_t from = toks[selectAt].offset;
    const std::size_t to = selectEnd < toks.size() && toks[selectEnd].kind != TokKind::End ? toks[selectEnd].offset
                                                                                           : ctx.source.size();
    c.select = std::string(ctx.source.substr(from, to - from));
    cursors_.emplace(c.name, std::move(c));
}

void SessionImpl::execOpen(const Statement& s, ExecContext& ctx)
{
    Cursor& c = findCursor(ctx.toks, s.begin + 1);
    if (s.end != s.begin + 2) throw SqlError(Msg::Syntax, {ctx.toks[s.begin + 2].text});
    if (c.open) throw SqlError(Msg::CursorAlreadyOpen, {c.name});
    const auto toks = tokenize(c.select);
    if (!toks) throw SqlError(Msg::Syntax, {c.name});
    const std::vector<Statement> list = parseStatements(*toks, 0, toks->size() - 1);
    if (list.size() != 1 || list.front().kind != StmtKind::Select) throw SqlError(Msg::Syntax, {c.name});
    RowsKeeper keeper(ctx.out.sink());
    Output out(keeper);
    ExecContext inner{out, c.select, *toks, ctx.inProc, ctx.procName};
    const bool fmtonly = fmtonly_;
    fmtonly_ = false;
    try {
        execSelect(list.front(), inner);
    } catch (...) {
        fmtonly_ = fmtonly;
        throw;
    }
    fmtonly_ = fmtonly;
    c.format = std::move(keeper.format);
    c.rows = std::move(keeper.rows);
    c.next = 0;
    c.open = true;
    lastRowcount_ = 0;
}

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
    if (!into.empty() && into.size() != c.format.size()) {
        sqlstatus_ = 1;
        throw SqlError(Msg::FetchIntoMismatch, {c.name});
    }
    const bool found = c.next < c.rows.size();
    sqlstatus_ = found ? 0 : 2;
    lastRowcount_ = found ? 1 : 0;
    if (!into.empty()) {
        if (found) {
            const std::vector<Value>& row = c.rows[c.next];
            for (std::size_t i = 0; i < into.size(); ++i)
                assignVariable(into[i], fromWire(row[i], c.format[i]), typeOfWireColumn(c.format[i]));
        }
    } else {
        ctx.out.sink().rowFormat(c.format);
        if (found) ctx.out.sink().row(c.rows[c.next]);
    }
    if (found) ++c.next;
    lastError_ = 0;
    done(ctx, kDoneFinal, lastRowcount_, true);
}

void SessionImpl::execClose(const Statement& s, ExecContext& ctx)
{
    Cursor& c = findCursor(ctx.toks, s.begin + 1);
    if (s.end != s.begin + 2) throw SqlError(Msg::Syntax, {ctx.toks[s.begin + 2].text});
    if (!c.open) throw SqlError(Msg::CursorNotOpen, {c.name});
    c.open = false;
    c.rows.clear();
    c.rows.shrink_to_fit();
    c.next = 0;
}

void SessionImpl::execDeallocate(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    if (ctx.toks[pos].is("cursor")) ++pos;
    const Cursor& c = findCursor(ctx.toks, pos);
    if (s.end != pos + 1) throw SqlError(Msg::Syntax, {ctx.toks[pos + 1].text});
    cursors_.erase(c.name);  // an open cursor is closed with it
}

}  // namespace tdslite::engine
