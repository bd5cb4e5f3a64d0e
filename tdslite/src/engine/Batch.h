// A batch's statement tree: where each statement starts and ends in the
// token list, and the nesting of begin/end blocks, if/else and while.
// Statements are found by their first keyword, as Sybase separates them
// without semicolons.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Lexer.h"

namespace tdslite::engine {

enum class StmtKind : std::uint8_t {
    Select, Insert, Update, Delete, Create, Drop, Alter, Truncate, Declare, Set, If, While, Block,
    Return, Break, Continue, Print, Raiserror, Exec, Use, BeginTran, CommitTran, RollbackTran, SaveTran,
    Readtext, Writetext, Waitfor, DeclareCursor, Open, Fetch, Close, Deallocate, Noop,
};

struct Statement {
    StmtKind kind = StmtKind::Noop;
    std::size_t begin = 0;        // first token
    std::size_t end = 0;          // one past the last token
    std::size_t condEnd = 0;      // If/While: the condition is [begin + 1, condEnd)
    bool implicitExec = false;    // a procedure named without exec
    std::vector<Statement> children;   // Block: its statements; If: then [, else]; While: body
    int line() const;
    const std::vector<Token>* tokens = nullptr;
};

// Splits tokens [begin, end) into statements. Throws SqlError (102/156) on a
// malformed block structure.
std::vector<Statement> parseStatements(const std::vector<Token>& toks, std::size_t begin, std::size_t end);

// True for a keyword that starts a statement.
bool isStatementKeyword(const Token& t);
// True for a keyword that can never be a name (statement and clause keywords).
bool isReservedWord(const Token& t);
// The first token in [pos, end) at nesting depth 0 (parentheses and
// case ... end) for which match(token) holds, or end.
template <class Match>
std::size_t findTopLevel(const std::vector<Token>& toks, std::size_t pos, std::size_t end, Match match)
{
    int depth = 0, caseDepth = 0;
    for (std::size_t i = pos; i < end; ++i) {
        const Token& t = toks[i];
        if (t.isOp("(")) ++depth;
        else if (t.isOp(")")) --depth;
        else if (t.is("case")) ++caseDepth;
        else if (t.is("end") && caseDepth > 0) --caseDepth;
        else if (depth == 0 && caseDepth == 0 && match(t)) return i;
    }
    return end;
}

// The end of the expression or clause that starts at pos: the next statement
// keyword at nesting depth 0 (parentheses and case ... end), or end.
std::size_t scanClauseEnd(const std::vector<Token>& toks, std::size_t pos, std::size_t end);

}  // namespace tdslite::engine
