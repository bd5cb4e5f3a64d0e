// Procedures: exec statements and RPCs, argument binding by name or
// position, built-ins, stored procedures run from their text in
// syscomments, return status and output parameters.
#include <algorithm>

#include "engine/Builtins.h"
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

constexpr std::int32_t kErrorReturnStatus = -6;

struct ProcParam {
    std::string name;
    TypeInfo type;
    std::optional<SqlValue> defaultValue;
    bool output = false;
};

struct ProcHeader {
    std::string name;
    std::vector<ProcParam> params;
    std::size_t bodyBegin = 0;
};

SqlValue literalValue(const Token& t, BaseType& source)
{
    switch (t.kind) {
    case TokKind::String: source = BaseType::VarChar; return SqlValue::ofText(t.text);
    case TokKind::Integer: source = BaseType::Int; return SqlValue::ofInt(std::stoll(t.text));
    case TokKind::Decimal: case TokKind::Money: source = BaseType::VarChar; return SqlValue::ofText(t.text);
    case TokKind::Binary: source = BaseType::VarBinary; return SqlValue::ofBlob(t.text);
    case TokKind::Ident:
        if (t.is("null")) return {};
        source = BaseType::VarChar;
        return SqlValue::ofText(t.text);
    default: throw SqlError(Msg::Syntax, {t.text});
    }
}

// "create proc[edure] name [;n] [(] @p type [= default] [output], ... [)] [with recompile] as"
// with the name at pos.
ProcHeader parseHeader(const std::vector<Token>& toks, std::size_t pos = 2)
{
    ProcHeader h;
    h.name = parseTableName(toks, pos).name;
    if (toks[pos].isOp(";")) pos += 2;
    const bool paren = toks[pos].isOp("(");
    if (paren) ++pos;
    while (toks[pos].kind == TokKind::Variable) {
        for (const ProcParam& other : h.params) {
            if (iequals(other.name, toks[pos].text)) throw SqlError(Msg::VariableRedeclared, {toks[pos].text});
        }
        ProcParam p;
        p.name = toks[pos++].text;
        if (toks[pos].is("as")) ++pos;
        p.type = parseTypeName(toks, pos);
        p.type.nullable = true;
        if (toks[pos].isOp("=")) {
            ++pos;
            bool negative = false;
            if (toks[pos].isOp("-")) { negative = true; ++pos; }
            BaseType source = BaseType::VarChar;
            SqlValue v = literalValue(toks[pos++], source);
            if (negative) {
                if (v.kind == SqlValue::Kind::Integer) v.integer = -v.integer;
                else if (v.kind == SqlValue::Kind::Text) v.bytes.insert(0, "-");
            }
            p.defaultValue = convertValue(v, makeType(source), p.type);
        }
        if (toks[pos].is("output") || toks[pos].is("out")) { p.output = true; ++pos; }
        h.params.push_back(std::move(p));
        if (toks[pos].isOp(",")) ++pos;
    }
    if (paren) {
        if (!toks[pos].isOp(")")) throw SqlError(Msg::Syntax, {toks[pos].text});
        ++pos;
    }
    if (toks[pos].is("with")) pos += 2;
    if (!toks[pos].is("as")) throw SqlError(Msg::Syntax, {toks[pos].text});
    h.bodyBegin = pos + 1;
    return h;
}

// A stored procedure's text, from its syscomments rows.
std::string procedureText(sqlite3* db, const std::string& schema, std::int32_t id)
{
    Stmt q(db, "SELECT text FROM " + quoteIdent(schema) + ".syscomments WHERE id = ?1 ORDER BY colid");
    q.bind(1, id);
    std::string text;
    while (q.step() == SQLITE_ROW) text += q.columnText(0);
    return text;
}

// Matches arguments to parameters: positional first, then by name. Returns
// for each parameter the index of its argument, or -1.
std::vector<int> matchArguments(const std::string& proc, const std::vector<std::string>& paramNames,
                                const std::vector<ProcArg>& args)
{
    std::vector<int> slot(paramNames.size(), -1);
    std::size_t next = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].name.empty()) {
            if (next >= paramNames.size()) throw SqlError(Msg::NotAParameter, {"Parameter " + std::to_string(i + 1), proc});
            slot[next++] = static_cast<int>(i);
            continue;
        }
        auto it = std::find_if(paramNames.begin(), paramNames.end(), [&](const std::string& n) { return iequals(n, args[i].name); });
        if (it == paramNames.end()) throw SqlError(Msg::NotAParameter, {args[i].name, proc});
        slot[static_cast<std::size_t>(it - paramNames.begin())] = static_cast<int>(i);
    }
    return slot;
}

}  // namespace

std::size_t checkProcedureHeader(const std::vector<Token>& toks, std::size_t namePos, std::vector<std::string>& parameters)
{
    const ProcHeader h = parseHeader(toks, namePos);
    for (const ProcParam& p : h.params) parameters.push_back(p.name);
    return h.bodyBegin;
}

Flow SessionImpl::execExec(const Statement& s, ExecContext& ctx)
{
    const auto& toks = ctx.toks;
    std::size_t pos = s.implicitExec ? s.begin : s.begin + 1;
    std::string statusVariable;
    if (toks[pos].kind == TokKind::Variable && toks[pos + 1].isOp("=")) {
        statusVariable = toks[pos].text;
        pos += 2;
    }
    if (toks[pos].isOp("(")) return execDynamic(ctx, pos, s.end);
    const std::string name = parseTableName(toks, pos).name;
    std::vector<ProcArg> args;
    while (pos < s.end) {
        ProcArg a;
        if (toks[pos].kind == TokKind::Variable && toks[pos + 1].isOp("=")) {
            a.name = toks[pos].text;
            pos += 2;
        }
        const Token& v = toks[pos];
        if (v.is("default")) {
            a.isDefault = true;
            ++pos;
        } else if (v.kind == TokKind::Ident && !v.is("null") && !toks[pos + 1].isOp("(")) {
            a.value = SqlValue::ofText(v.text);  // a bare word is a string
            ++pos;
        } else {
            if (v.kind == TokKind::Variable) a.callerVariable = v.text;
            TypeInfo type;
            a.value = evaluate(ctx, pos, &type);
            a.source = type;
        }
        if (pos < s.end && (toks[pos].is("output") || toks[pos].is("out"))) {
            a.output = true;
            ++pos;
        }
        args.push_back(std::move(a));
        if (pos < s.end && toks[pos].isOp(",")) { ++pos; continue; }
        if (pos < s.end) throw SqlError(Msg::Syntax, {toks[pos].text});
    }
    const std::int32_t status = callProcedure(ctx, name, args, !ctx.inProc, nullptr);
    if (!statusVariable.empty()) assignVariable(statusVariable, SqlValue::ofInt(status), makeType(BaseType::Int));
    return Flow::Next;
}

// exec ('text' [+ ...]): the text runs as a batch of its own, without the caller's variables.
Flow SessionImpl::execDynamic(ExecContext& ctx, std::size_t pos, std::size_t end)
{
    ++pos;
    TypeInfo type;
    const SqlValue v = evaluate(ctx, pos, &type);
    if (!ctx.toks[pos].isOp(")") || pos + 1 != end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    const std::string text = v.isNull() ? std::string() : convertValue(v, type, makeType(BaseType::Text)).bytes;
    std::string bad;
    const auto toks = tokenize(text, &bad);
    if (!toks) throw SqlError(Msg::Syntax, {bad});
    const std::vector<Statement> list = parseStatements(*toks, 0, toks->size() - 1);
    ExecContext inner{ctx.out, text, *toks, ctx.inProc, ctx.procName};
    frames_.emplace_back();
    Flow f = Flow::Next;
    try {
        f = execList(list, inner);
    } catch (...) {
        frames_.pop_back();
        throw;
    }
    frames_.pop_back();
    ctx.failed = ctx.failed || inner.failed;
    return f == Flow::Abort && ctx.out.cancelled() ? Flow::Abort : Flow::Next;
}

std::int32_t SessionImpl::callProcedure(ExecContext& ctx, const std::string& name, std::vector<ProcArg>& args,
                                        bool outermost, std::vector<std::pair<Column, Value>>* outputs)
{
    std::int32_t status = 0;
    bool failed = false;
    std::vector<std::pair<Column, Value>> returned;
    if (const Builtin* b = findBuiltin(name)) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < b->paramCount; ++i) names.emplace_back(b->params[i].name);
        const std::vector<int> slot = matchArguments(std::string(b->name), names, args);
        ExecContext inner{ctx.out, ctx.source, ctx.toks, true, std::string(b->name)};
        BuiltinCall innerCall{*this, inner, {}};
        for (std::size_t i = 0; i < b->paramCount; ++i) {
            const BuiltinParam& p = b->params[i];
            if (slot[i] < 0 || args[static_cast<std::size_t>(slot[i])].isDefault) {
                if (p.required) throw SqlError(Msg::ParamMissing, {b->name, p.name});
                innerCall.args.emplace_back();
                continue;
            }
            const ProcArg& a = args[static_cast<std::size_t>(slot[i])];
            innerCall.args.push_back(convertValue(a.value, a.source, makeType(p.type, true, p.length)));
        }
        try {
            status = b->handler(innerCall);
        } catch (const SqlError& e) {
            reportError(inner, e.message, 1);
            done(inner, kDoneError, 0, false);
            status = kErrorReturnStatus;
            failed = true;
        }
    } else {
        auto obj = findObject(db_.get(), "main", name);
        std::string schema = "main";
        if ((!obj || obj->second != "P") && dbName_ != "master" && name.rfind("sp_", 0) == 0) {
            obj = findObject(db_.get(), kMasterSchema, name);
            schema = std::string(kMasterSchema);
        }
        if (!obj || obj->second != "P") throw SqlError(Msg::UnknownProcedure, {name});
        const std::string text = procedureText(db_.get(), schema, obj->first);
        auto toks = tokenize(text);
        if (!toks) throw SqlError(Msg::Syntax, {name});
        const ProcHeader header = parseHeader(*toks);
        std::vector<std::string> names;
        for (const ProcParam& p : header.params) names.push_back(p.name);
        const std::vector<int> slot = matchArguments(header.name, names, args);
        std::map<std::string, Variable> frame;
        for (std::size_t i = 0; i < header.params.size(); ++i) {
            const ProcParam& p = header.params[i];
            Variable v{p.type, {}};
            if (slot[i] >= 0 && !args[static_cast<std::size_t>(slot[i])].isDefault) {
                const ProcArg& a = args[static_cast<std::size_t>(slot[i])];
                v.value = convertValue(a.value, a.source, p.type);
            } else if (p.defaultValue) {
                v.value = *p.defaultValue;
            } else {
                throw SqlError(Msg::ParamMissing, {header.name, p.name});
            }
            frame[p.name] = std::move(v);
        }
        const std::vector<Statement> body = parseStatements(*toks, header.bodyBegin, toks->size() - 1);
        ExecContext inner{ctx.out, text, *toks, true, header.name};
        frames_.push_back(std::move(frame));
        ++nestLevel_;
        Flow f = Flow::Next;
        try {
            f = execList(body, inner);
        } catch (...) {
            deallocateCursorsBelow(--nestLevel_);
            frames_.pop_back();
            throw;
        }
        deallocateCursorsBelow(--nestLevel_);  // the procedure's cursors end with it
        status = inner.returnStatus;
        failed = inner.failed;
        if (f == Flow::Abort) {
            if (status == 0) status = kErrorReturnStatus;
        }
        for (std::size_t i = 0; i < header.params.size(); ++i) {
            if (slot[i] < 0 || !header.params[i].output || !args[static_cast<std::size_t>(slot[i])].output) continue;
            const Variable& v = frames_.back()[header.params[i].name];
            ProcArg& a = args[static_cast<std::size_t>(slot[i])];
            a.value = v.value;
            a.source = v.type;
            returned.emplace_back(wireColumn(v.type, header.params[i].name), toWire(v.value, v.type, textsize_));
        }
        frames_.pop_back();
        for (const ProcArg& a : args) {
            if (a.output && !a.callerVariable.empty()) assignVariable(a.callerVariable, a.value, a.source);
        }
        if (f == Flow::Abort && ctx.out.cancelled()) return status;
    }
    if (outermost) {
        ResultSink& sink = ctx.out.sink();
        sink.returnStatus(status);
        if (!returned.empty()) {
            std::vector<Column> cols;
            std::vector<Value> vals;
            for (auto& [c, v] : returned) {
                cols.push_back(c);
                vals.push_back(v);
            }
            sink.outputParams(cols, vals);
        }
        ctx.out.done(DoneKind::DoneProc, static_cast<std::uint16_t>((failed ? kDoneError : 0) | transactionBit()), 0);
    }
    if (outputs) *outputs = std::move(returned);
    if (!failed) lastError_ = 0;
    return status;
}

void SessionImpl::executeRpc(std::string_view procedure, std::vector<RpcParam>& params, ResultSink& sink)
{
    Output out(sink);
    const CancelWatch watch(db_.get(), out);
    const std::vector<Token> none(1);
    ExecContext ctx{out, {}, none};
    std::vector<ProcArg> args;
    for (const RpcParam& p : params) {
        ProcArg a;
        a.name = p.name;
        a.value = fromWire(p.value, p.format);
        a.source = typeOfWireColumn(p.format);
        a.output = p.output;
        args.push_back(std::move(a));
    }
    frames_.emplace_back();
    try {
        callProcedure(ctx, std::string(procedure), args, true, nullptr);
    } catch (const StatementCancelled&) {
        out.abandon();
    } catch (const SqlError& e) {
        reportError(ctx, e.message, 1);
        out.done(DoneKind::DoneProc, static_cast<std::uint16_t>(kDoneError | transactionBit()), 0);
    } catch (const std::exception& e) {
        reportError(ctx, makeMessage(Msg::EngineFailure, {e.what()}), 1);
        out.done(DoneKind::DoneProc, static_cast<std::uint16_t>(kDoneError | transactionBit()), 0);
    }
    frames_.pop_back();
    out.finish();
}

std::vector<ProcedureParameter> SessionImpl::procedureParameters(const std::string& name)
{
    auto obj = findObject(db_.get(), "main", name);
    if (!obj || obj->second != "P") return {};
    auto toks = tokenize(procedureText(db_.get(), "main", obj->first));
    std::vector<ProcedureParameter> out;
    if (!toks) return out;
    try {
        for (const ProcParam& p : parseHeader(*toks).params) out.push_back({p.name, p.type, p.output});
    } catch (const SqlError&) {
        // a text that no longer reads as a header: no parameters to show
    }
    return out;
}

}  // namespace tdslite::engine
