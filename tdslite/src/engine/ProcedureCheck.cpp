// What a procedure's body must satisfy when the procedure is created, as
// Sybase compiles it then: every function it calls is a built-in (195) and
// every local variable is a parameter or declared before its first use (137).
// Tables and columns are looked up when the statements run, and so are
// Sybase's built-ins that tdslite lacks (a procedure written for a Sybase
// server is still created; the statement that calls one fails when it runs).
#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "engine/Batch.h"
#include "engine/Messages.h"
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

// Words written before "(" that are not functions, besides the reserved ones.
constexpr std::array<std::string_view, 3> kParenWords{"any", "all", "some"};

// Keywords after which an expression starts.
constexpr std::array<std::string_view, 19> kExpressionStarts{
    "select", "where",  "and",     "or",   "not",     "when",     "then",   "else", "if",    "while",
    "return", "print",  "having",  "by",   "case",    "compute",  "between", "like", "distinct",
};

// Sybase's built-in functions that tdslite does not compute.
constexpr std::array<std::string_view, 100> kOtherSybaseFunctions{
    "acos", "asin", "atan", "atn2", "biginttohex", "bintostr", "coalesce", "col_length", "compare", "cos", "cot",
    "count_big", "current_date", "current_time", "curunreservedpgs", "data_pages", "datachange", "day", "db_attr",
    "db_instanceid", "degrees", "derived_stat", "difference", "exp", "get_appcontext", "getutcdate", "has_role",
    "hash", "hashbytes", "hextobigint", "hextoint", "host_id", "identity_burn_max", "index_col", "index_colorder",
    "index_name", "inttohex", "is_quiesced", "is_sec_service_on", "isdate", "isnumeric", "lct_admin",
    "license_enabled", "list_appcontext", "lockscheme", "log", "log10", "month", "mut_excl_roles", "newid",
    "next_identity", "nullif", "object_attr", "object_owner_id", "pagesize", "partition_id", "partition_name",
    "password_random", "pi", "proc_role", "radians", "rand", "rand2", "reserved_pages", "rm_appcontext",
    "role_contain", "role_id", "role_name", "rowcnt", "set_appcontext", "show_role", "show_sec_services", "sin",
    "sortkey", "sqrt", "square", "stddev", "stddev_pop", "stddev_samp", "stdev", "str_replace", "strtobin",
    "syb_quit", "syb_sendmsg", "tan", "tempdb_id", "textvalid", "to_unichar", "tran_dumpable_status", "tsequal",
    "uhighsurr", "ulowsurr", "uscalar", "used_pages", "valid_name", "valid_user", "var_pop", "var_samp", "variance",
    "year",
};

std::string lowered(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class BodyCheck {
public:
    BodyCheck(const std::vector<Token>& toks, std::set<std::string> declared) : toks_(toks), declared_(std::move(declared)) {}

    void statements(const std::vector<Statement>& list)
    {
        for (const Statement& s : list) statement(s);
    }

private:
    void statement(const Statement& s)
    {
        switch (s.kind) {
        case StmtKind::Block: statements(s.children); return;
        case StmtKind::If: case StmtKind::While:
            tokens(s, s.begin, s.condEnd);
            statements(s.children);
            return;
        default: tokens(s, s.begin, s.end);
        }
    }

    void tokens(const Statement& s, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i) {
            const Token& t = toks_[i];
            if (t.kind == TokKind::Variable) variable(s, i);
            if (t.kind == TokKind::Ident && toks_[i + 1].isOp("(") && i > begin && callsFunction(i)) {
                const bool known = isBuiltinFunction(t.text) || iequalsAny(t.text, kOtherSybaseFunctions);
                if (!known) throw SqlError(Msg::UnknownFunction, {t.text});
            }
        }
    }

    void variable(const Statement& s, std::size_t i)
    {
        const Token& t = toks_[i];
        const Token& before = toks_[i - 1];
        if (s.kind == StmtKind::Declare && (before.is("declare") || before.isOp(","))) {
            declared_.insert(lowered(t.text));
            return;
        }
        // exec proc @name = value: @name is the called procedure's parameter
        // (but exec @status = proc assigns a variable of ours).
        const bool statusVariable = !s.implicitExec && i == s.begin + 1;
        if (s.kind == StmtKind::Exec && toks_[i + 1].isOp("=") && !statusVariable) return;
        if (!declared_.contains(lowered(t.text))) throw SqlError(Msg::VariableUndeclared, {t.text});
    }

    // Whether the identifier at i, followed by "(", stands where an expression does.
    bool callsFunction(std::size_t i) const
    {
        const Token& t = toks_[i];
        if (isReservedWord(t) || isOneOf(t, kParenWords)) return false;  // statement keywords among them
        if (toks_[i + 2].is("index")) return false;  // from t (index i)
        const Token& before = toks_[i - 1];
        if (before.isOp("(") && i >= 2 && toks_[i - 2].is("convert")) return false;  // convert(varchar(10), ...)
        if (before.kind == TokKind::Op) return !before.isOp(")") && !before.isOp(".");
        return isOneOf(before, kExpressionStarts);
    }

    const std::vector<Token>& toks_;
    std::set<std::string> declared_;
};

}  // namespace

void checkProcedureBody(const std::vector<Token>& toks, const std::vector<std::string>& parameters, std::size_t body,
                        std::size_t end)
{
    std::set<std::string> declared;
    for (const std::string& p : parameters) declared.insert(lowered(p));
    BodyCheck(toks, std::move(declared)).statements(parseStatements(toks, body, end));
}

}  // namespace tdslite::engine
