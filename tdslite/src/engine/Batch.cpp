// The statement splitter.
#include "engine/Batch.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Messages.h"

namespace tdslite::engine {
namespace {

constexpr std::array<std::string_view, 38> kStatementKeywords{
    "select", "insert", "update", "delete", "create", "drop", "alter", "declare", "set", "if", "else",
    "while", "begin", "end", "return", "print", "raiserror", "exec", "execute", "use", "commit", "rollback",
    "save", "readtext", "writetext", "truncate", "break", "continue", "waitfor", "grant", "revoke",
    "checkpoint", "dbcc", "setuser", "open", "fetch", "close", "deallocate",
};

// Words that can never name a table or column.
constexpr std::array<std::string_view, 30> kReservedWords{
    "from",  "where", "values", "into",  "group", "order",    "by",      "having", "union", "and",
    "or",    "not",   "null",   "on",    "as",    "distinct", "compute", "exists", "in",    "is",
    "like",  "case",  "when",   "then",  "table", "view",     "procedure", "proc", "index", "between",
};

constexpr std::array<Named<StmtKind>, 30> kKinds{
    Named<StmtKind>{"select", StmtKind::Select},     Named<StmtKind>{"insert", StmtKind::Insert},
    Named<StmtKind>{"update", StmtKind::Update},     Named<StmtKind>{"delete", StmtKind::Delete},
    Named<StmtKind>{"create", StmtKind::Create},     Named<StmtKind>{"drop", StmtKind::Drop},
    Named<StmtKind>{"alter", StmtKind::Alter},       Named<StmtKind>{"truncate", StmtKind::Truncate},
    Named<StmtKind>{"declare", StmtKind::Declare},   Named<StmtKind>{"set", StmtKind::Set},
    Named<StmtKind>{"return", StmtKind::Return},     Named<StmtKind>{"break", StmtKind::Break},
    Named<StmtKind>{"continue", StmtKind::Continue}, Named<StmtKind>{"print", StmtKind::Print},
    Named<StmtKind>{"raiserror", StmtKind::Raiserror}, Named<StmtKind>{"exec", StmtKind::Exec},
    Named<StmtKind>{"execute", StmtKind::Exec},      Named<StmtKind>{"use", StmtKind::Use},
    Named<StmtKind>{"readtext", StmtKind::Readtext}, Named<StmtKind>{"writetext", StmtKind::Writetext},
    Named<StmtKind>{"waitfor", StmtKind::Waitfor},      Named<StmtKind>{"grant", StmtKind::Noop},
    Named<StmtKind>{"revoke", StmtKind::Noop},       Named<StmtKind>{"checkpoint", StmtKind::Noop},
    Named<StmtKind>{"dbcc", StmtKind::Noop},         Named<StmtKind>{"setuser", StmtKind::Noop},
    Named<StmtKind>{"open", StmtKind::Open},         Named<StmtKind>{"fetch", StmtKind::Fetch},
    Named<StmtKind>{"close", StmtKind::Close},       Named<StmtKind>{"deallocate", StmtKind::Deallocate},
};

[[noreturn]] void syntaxAt(const Token& t)
{
    if (t.kind == TokKind::End) throw SqlError(Msg::Syntax, {"end of batch"});
    throw SqlError(isStatementKeyword(t) ? Msg::SyntaxKeyword : Msg::Syntax, {t.text});
}

bool isTranWord(const Token& t) { return t.is("tran") || t.is("transaction") || t.is("work"); }

class Splitter {
public:
    Splitter(const std::vector<Token>& toks, std::size_t end) : toks_(toks), end_(end) {}

    Statement statement(std::size_t& pos, bool batchStart)
    {
        const Token& t = toks_[pos];
        Statement s;
        s.tokens = &toks_;
        s.begin = pos;
        if (t.is("begin")) {
            if (isTranWord(toks_[pos + 1])) return transaction(pos, StmtKind::BeginTran);
            s.kind = StmtKind::Block;
            ++pos;
            while (pos < end_ && !toks_[pos].is("end")) s.children.push_back(statement(pos, false));
            if (pos >= end_) syntaxAt(toks_[end_]);
            s.end = ++pos;
            return s;
        }
        if (t.is("if") || t.is("while")) {
            s.kind = t.is("if") ? StmtKind::If : StmtKind::While;
            s.condEnd = scanClauseEnd(toks_, pos + 1, end_);
            if (s.condEnd == pos + 1) syntaxAt(toks_[pos + 1]);
            pos = s.condEnd;
            if (pos >= end_) syntaxAt(toks_[end_]);
            s.children.push_back(statement(pos, false));
            if (s.kind == StmtKind::If && pos < end_ && toks_[pos].is("else")) {
                ++pos;
                if (pos >= end_) syntaxAt(toks_[end_]);
                s.children.push_back(statement(pos, false));
            }
            s.end = pos;
            return s;
        }
        if (t.is("commit")) return transaction(pos, StmtKind::CommitTran);
        if (t.is("rollback")) return transaction(pos, StmtKind::RollbackTran);
        if (t.is("save")) return transaction(pos, StmtKind::SaveTran);
        if (t.is("create") && (toks_[pos + 1].is("procedure") || toks_[pos + 1].is("proc") ||
                               toks_[pos + 1].is("view") || toks_[pos + 1].is("trigger"))) {
            s.kind = StmtKind::Create;
            s.end = pos = end_;  // the rest of the batch is the body
            return s;
        }
        const StmtKind* kind = t.kind == TokKind::Ident ? findNamed(kKinds, t.text) : nullptr;
        if (kind) s.kind = *kind;
        if (!kind) {
            if (batchStart && t.kind == TokKind::Ident && !isStatementKeyword(t)) {
                s.kind = StmtKind::Exec;
                s.implicitExec = true;
            } else {
                syntaxAt(t);
            }
        }
        if (s.kind == StmtKind::Declare && toks_[pos + 1].kind == TokKind::Ident && toks_[pos + 2].is("cursor")) {
            s.kind = StmtKind::DeclareCursor;
        }
        if (s.kind == StmtKind::Break || s.kind == StmtKind::Continue) {
            s.end = ++pos;
            return s;
        }
        s.end = pos = scanStatementEnd(pos, s.kind);
        return s;
    }

private:
    Statement transaction(std::size_t& pos, StmtKind kind)
    {
        Statement s;
        s.tokens = &toks_;
        s.kind = kind;
        s.begin = pos++;
        if (isTranWord(toks_[pos])) ++pos;
        else if (kind == StmtKind::SaveTran || kind == StmtKind::BeginTran) syntaxAt(toks_[pos]);
        if (pos < end_ && (toks_[pos].kind == TokKind::Ident || toks_[pos].kind == TokKind::Variable) &&
            !isStatementKeyword(toks_[pos])) {
            ++pos;
        }
        s.end = pos;
        return s;
    }

    std::size_t scanStatementEnd(std::size_t pos, StmtKind kind)
    {
        int depth = 0, caseDepth = 0;
        bool sawSelect = false, sawValues = false, sawSet = false;
        for (std::size_t i = pos + 1; i < end_; ++i) {
            const Token& t = toks_[i];
            if (t.isOp("(")) { ++depth; continue; }
            if (t.isOp(")")) { --depth; continue; }
            if (t.isOp(";") && depth == 0) return i;
            if (t.is("case")) { ++caseDepth; continue; }
            if (t.is("end") && caseDepth > 0) { --caseDepth; continue; }
            if (depth > 0 || caseDepth > 0 || !isStatementKeyword(t)) {
                if (t.is("values")) sawValues = true;
                continue;
            }
            if (t.is("select") && (toks_[i - 1].is("union") || (toks_[i - 1].is("all") && toks_[i - 2].is("union")))) continue;
            // grant execute, select on ... / revoke ...: privileges, not statements
            const bool privilegeList = toks_[i - 1].is("grant") || toks_[i - 1].is("revoke") || toks_[i - 1].isOp(",");
            if (kind == StmtKind::Noop && privilegeList) continue;
            if (kind == StmtKind::Insert && (t.is("select") || t.is("exec") || t.is("execute")) && !sawSelect && !sawValues) {
                sawSelect = true;
                continue;
            }
            if (kind == StmtKind::Update && t.is("set") && !sawSet) { sawSet = true; continue; }
            // declare c cursor for select ... [for update [of ...]]
            if (kind == StmtKind::DeclareCursor && t.is("select") && !sawSelect) { sawSelect = true; continue; }
            if (kind == StmtKind::DeclareCursor && t.is("update") && toks_[i - 1].is("for")) continue;
            return i;
        }
        return end_;
    }

    const std::vector<Token>& toks_;
    std::size_t end_;
};

}  // namespace

int Statement::line() const { return tokens && begin < tokens->size() ? (*tokens)[begin].line : 1; }

bool isStatementKeyword(const Token& t) { return isOneOf(t, kStatementKeywords); }

bool isReservedWord(const Token& t)
{
    return isStatementKeyword(t) || isOneOf(t, kReservedWords);
}

std::size_t scanClauseEnd(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    return findTopLevel(toks, pos, end, isStatementKeyword);
}

std::vector<Statement> parseStatements(const std::vector<Token>& toks, std::size_t begin, std::size_t end)
{
    Splitter splitter(toks, end);
    std::vector<Statement> out;
    std::size_t pos = begin;
    while (pos < end) {
        if (toks[pos].isOp(";")) { ++pos; continue; }
        out.push_back(splitter.statement(pos, pos == begin));
        if (pos < end && toks[pos].isOp(";")) ++pos;
    }
    return out;
}

}  // namespace tdslite::engine
