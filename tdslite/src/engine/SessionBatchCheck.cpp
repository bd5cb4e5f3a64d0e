// The check a client's batch passes before any of it runs: every table its
// statements read or change must exist, or be created earlier in the batch
// (create table, select ... into); otherwise the batch is refused with 208.
#include "engine/SessionImpl.h"

#include <algorithm>
#include <array>

namespace tdslite::engine {
namespace {

constexpr std::array<std::string_view, 6> kTableHints{"holdlock", "noholdlock", "shared", "readpast", "nolock", "at"};

bool isName(const Token& t) { return t.kind == TokKind::Ident && !isReservedWord(t); }

bool isAlias(const Token& t) { return isName(t) && !isStatementKeyword(t) && !isOneOf(t, kTableHints); }

// Tables made by the batch itself: "create table x" and "select ... into x".
std::vector<std::string> tablesCreated(const std::vector<Token>& toks)
{
    std::vector<std::string> names;
    for (std::size_t i = 1; i + 1 < toks.size(); ++i) {
        const bool created = (toks[i].is("table") && toks[i - 1].is("create")) ||
                             (toks[i].is("into") && !toks[i - 1].is("insert") && toks[i + 1].kind == TokKind::Ident);
        if (!created) continue;
        std::size_t pos = i + 1;
        try {
            names.push_back(parseTableName(toks, pos).name);
        } catch (const SqlError&) {
            // not a name: the statement itself reports it
        }
    }
    return names;
}

// The names a statement reads or changes, as positions of their first token:
// each table of a from list or join, and the target of insert, truncate, and
// of update and delete without a from list (with one, the target may be an alias).
std::vector<std::size_t> tableReferences(const std::vector<Token>& toks, std::size_t begin, std::size_t end)
{
    std::vector<std::size_t> refs;
    const auto skipName = [&](std::size_t pos) {
        if (toks[pos].isOp(".")) ++pos;
        while (pos < end && (toks[pos].kind == TokKind::Ident || toks[pos].isOp("."))) {
            const bool dot = toks[pos].isOp(".");
            ++pos;
            if (!dot && !(pos < end && toks[pos].isOp("."))) break;
        }
        return pos;
    };
    const auto nameAt = [&](std::size_t pos) { return pos < end && (isName(toks[pos]) || toks[pos].isOp(".")); };
    std::size_t froms = 0;
    for (std::size_t i = begin; i < end; ++i) froms += toks[i].is("from") ? 1 : 0;
    const Token& first = toks[begin];
    if (first.is("insert") || first.is("truncate") || first.is("update") || first.is("delete")) {
        std::size_t target = begin + 1;
        if (toks[target].is("into") || toks[target].is("table") || toks[target].is("bulk")) ++target;
        const std::size_t ownFrom = toks[begin + 1].is("from") ? 1 : 0;  // delete from t
        const bool aliasPossible = froms > ownFrom;
        if (!toks[target].is("from") && !aliasPossible && nameAt(target)) refs.push_back(target);
    }
    for (std::size_t i = begin; i < end; ++i) {
        if (!toks[i].is("from") && !toks[i].is("join")) continue;
        std::size_t pos = i + 1;
        while (nameAt(pos)) {
            refs.push_back(pos);
            pos = skipName(pos);
            if (pos < end && toks[pos].is("as")) ++pos;
            if (pos < end && isAlias(toks[pos])) ++pos;
            while (pos < end && isOneOf(toks[pos], kTableHints)) ++pos;
            if (pos + 1 < end && toks[pos].isOp("(") && toks[pos + 1].is("index")) {
                while (pos < end && !toks[pos].isOp(")")) ++pos;
                ++pos;
            }
            if (!(pos < end && toks[pos].isOp(","))) break;
            ++pos;
        }
    }
    return refs;
}

}  // namespace

// Checks the statements in order; returns false once it reaches a "use",
// after which names belong to another database and are resolved as they run.
bool SessionImpl::checkTableReferences(const std::vector<Statement>& list, const std::vector<Token>& toks,
                                       const std::vector<std::string>& created)
{
    for (const Statement& s : list) {
        switch (s.kind) {
        case StmtKind::Use: return false;
        case StmtKind::Create: case StmtKind::Drop: case StmtKind::Alter: case StmtKind::Exec: case StmtKind::Noop:
            continue;
        case StmtKind::Block:
            if (!checkTableReferences(s.children, toks, created)) return false;
            continue;
        case StmtKind::If: case StmtKind::While:
            checkNames(toks, tableReferences(toks, s.begin + 1, s.condEnd), created);
            if (!checkTableReferences(s.children, toks, created)) return false;
            continue;
        default:
            checkNames(toks, tableReferences(toks, s.begin, s.end), created);
        }
    }
    return true;
}

void SessionImpl::checkNames(const std::vector<Token>& toks, const std::vector<std::size_t>& refs,
                             const std::vector<std::string>& created)
{
    std::vector<SqlValue> binds;
    Translator tr(toks, *this, binds);
    for (std::size_t pos : refs) {
        const int line = toks[pos].line;
        try {
            const TableName name = parseTableName(toks, pos);
            if (name.name.empty() || name.name.front() == '@') continue;
            const bool madeHere = std::any_of(created.begin(), created.end(), [&](const std::string& c) { return iequals(c, name.name); });
            if (!madeHere) tr.resolveTable(name, "");
        } catch (SqlError& e) {
            if (e.message.number != static_cast<std::int32_t>(Msg::UnknownObject)) continue;  // reported when it runs
            e.message.line = static_cast<std::uint16_t>(line);
            throw;
        }
    }
}

void SessionImpl::checkBatch(const std::vector<Statement>& list, const std::vector<Token>& toks)
{
    checkTableReferences(list, toks, tablesCreated(toks));
}

}  // namespace tdslite::engine
