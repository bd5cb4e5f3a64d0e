// Select statements: clause boundaries, the select list with its result
// column formats, browse-mode hidden columns, text-pointer sources, order by
// and compute clauses.
#include <algorithm>
#include <array>

#include "engine/Batch.h"
#include "engine/Messages.h"
#include "engine/Sqlite.h"
#include "engine/Translator.h"

namespace tdslite::engine {
namespace {

// Marks a clause that is absent, and as a result of findOutput's callers' searches it is not used;
// there -1 plays that part.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Browse mode describes the rows of a table with a timestamp and a unique index.
bool browsable(const TableInfo& t)
{
    return t.kind == 'U' && t.timestampColumn >= 0 && !t.key.empty();
}

// Pairs the word written in a compute clause with the operator code placed in ComputeColumn::op.
struct AggregateOp {
    std::string_view name;
    std::uint8_t code;
};
// TDS aggregate operators of COMPUTE rows.
constexpr std::array kAggregateOps{
    AggregateOp{"count", 0x4b}, AggregateOp{"sum", 0x4d}, AggregateOp{"avg", 0x4f},
    AggregateOp{"min", 0x51},   AggregateOp{"max", 0x52},
};

// Token positions of the clause keywords within one select, with kNone for a clause that is
// absent. The end member is the end of the whole range, not of a clause.
struct Clauses {
    std::size_t into = kNone, from = kNone, where = kNone, group = kNone, having = kNone, order = kNone,
                compute = kNone, forBrowse = kNone, unionAt = kNone;
    std::size_t end = kNone;

    // The first clause start after pos, or end.
    std::size_t after(std::size_t pos) const
    {
        // Takes the nearest start, so the order of the fields does not matter. In "select a from t
        // order by a" the positions are from 2, order 4 and end 7, so after(2) is 4 and after(4)
        // is 7.
        std::size_t best = end;
        for (std::size_t c : {into, from, where, group, having, order, compute, forBrowse, unionAt}) {
            if (c != kNone && c > pos && c < best) best = c;
        }
        return best;
    }
};

// Finds the clauses in one pass before anything is parsed. Words in parentheses belong to
// subqueries or function calls and are passed over, as are those within a case expression. The
// scan stops at the first union, because the clauses behind it belong to the right-hand select,
// which is scanned again on its own.
Clauses findClauses(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    Clauses c;
    c.end = end;
    int depth = 0, caseDepth = 0;
    for (std::size_t i = pos + 1; i < end; ++i) {
        const Token& t = toks[i];
        if (t.isOp("(")) { ++depth; continue; }
        if (t.isOp(")")) { --depth; continue; }
        if (t.is("case")) { ++caseDepth; continue; }
        if (t.is("end") && caseDepth > 0) { --caseDepth; continue; }
        if (depth || caseDepth) continue;
        // The first occurrence wins. Of several compute clauses just the first is recorded, and
        // the compute loop in select() walks on to the others.
        auto mark = [&](std::size_t& slot) { if (slot == kNone) slot = i; };
        if (t.is("into") && c.from == kNone) mark(c.into);
        else if (t.is("from") && c.where == kNone) mark(c.from);
        else if (t.is("where")) mark(c.where);
        else if (t.is("group") && toks[i + 1].is("by")) mark(c.group);
        else if (t.is("having")) mark(c.having);
        else if (t.is("order") && toks[i + 1].is("by")) mark(c.order);
        else if (t.is("compute")) mark(c.compute);
        else if (t.is("for") && toks[i + 1].is("browse")) mark(c.forBrowse);
        else if (t.is("union")) { c.unionAt = i; break; }
    }
    return c;
}

// The default label is the column's own name. An expression that is not a plain column gets an
// empty one.
std::string labelOf(const SqlExpr& e) { return e.column ? e.column->name : std::string(); }

// The top-level "and" operands of [pos, end) (the "and" of a between excluded).
std::vector<std::pair<std::size_t, std::size_t>> conjuncts(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    std::vector<std::pair<std::size_t, std::size_t>> out;
    // Counts the betweens still waiting for their "and". In "a between 1 and 5 and b = 2" the
    // first "and" uses up the count and does not split; the second finds it at zero and does.
    int betweens = 0;
    auto isAnd = [&](const Token& t) {
        if (t.is("between")) ++betweens;
        if (!t.is("and")) return false;
        return betweens == 0 || --betweens < 0;
    };
    // The last range ends at end, so at least one range comes back even when there is no "and".
    for (std::size_t start = pos;;) {
        const std::size_t at = findTopLevel(toks, start, end, isAnd);
        out.emplace_back(start, at);
        if (at == end) return out;
        start = at + 1;
    }
}

// The operators arrive as two tokens, "*" and "=", in either order. The bound keeps the pair
// within the range.
bool isOuterJoinAt(const std::vector<Token>& toks, std::size_t i, std::size_t end)
{
    return i + 1 < end && ((toks[i].isOp("*") && toks[i + 1].isOp("=")) || (toks[i].isOp("=") && toks[i + 1].isOp("*")));
}

// How many "*=" and "=*" stand in [pos, end), subqueries (which have where clauses of their own) left out.
int outerJoinOperators(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    int count = 0;
    for (std::size_t i = pos; i < end; ++i) {
        // The inner loop stops on the parenthesis that closes the subquery, and the outer loop
        // then steps past it. Ordinary parentheses are not skipped, so operators inside them are
        // counted, unlike in outerJoinOperator below.
        if (toks[i].isOp("(") && toks[i + 1].is("select")) {
            for (int depth = 0; i < end; ++i) {
                if (toks[i].isOp("(")) ++depth;
                if (toks[i].isOp(")") && --depth == 0) break;
            }
            continue;
        }
        if (isOuterJoinAt(toks, i, end)) ++count;
    }
    return count;
}

// Where "*=" or "=*" stands at the top level of [pos, end), or end.
std::size_t outerJoinOperator(const std::vector<Token>& toks, std::size_t pos, std::size_t end)
{
    return findTopLevel(toks, pos, end, [&](const Token& t) {
        // The position is worked out from the token's address, so the predicate must be handed
        // references into toks itself and not copies.
        return isOuterJoinAt(toks, static_cast<std::size_t>(&t - toks.data()), end);
    });
}

}  // namespace

// Returns the condition without the word WHERE and may replace fromSql, so the caller must not put
// the FROM text into the statement before this has run.
std::string Translator::whereClause(std::size_t pos, std::size_t end, const Scope& scope, std::string& fromSql)
{
    if (outerJoinOperators(toks_, pos, end) == 0) {
        SqlExpr w = expression(pos, scope);
        // The expression has to use up the clause exactly. Leftover tokens are a syntax error.
        if (pos != end) syntax(pos);
        return w.sql;
    }
    // Old-style outer joins: each inner table joins with LEFT JOIN on its
    // conditions; the other conditions stay in the where clause. An outer
    // join under "or" or "not", or inside parentheses, has no such meaning.
    for (const auto& [b, e] : conjuncts(toks_, pos, end)) {
        // This pass checks the conditions before any is translated, so a misplaced outer join is
        // reported as such and not as a syntax error from a later parse.
        const int here = outerJoinOperators(toks_, b, e);
        const bool underOr = findTopLevel(toks_, b, e, [](const Token& t) { return t.is("or"); }) != e;
        // The count looks inside parentheses and the search does not. For "(a.x *= b.x)" the count
        // is 1 but the search returns e, which shows that the operator is not at the top level.
        if (here > 1 || (here == 1 && (underOr || outerJoinOperator(toks_, b, e) == e))) {
            throw SqlError(Msg::IllegalOuterJoin);
        }
    }
    std::vector<std::string> plain;
    // The inner table is identified by its address in scope.tables, which keeps two aliases of one
    // table apart.
    std::vector<std::pair<const ScopeTable*, std::string>> joinConditions;
    for (const auto& [b, e] : conjuncts(toks_, pos, end)) {
        std::size_t p = b;
        const std::size_t op = outerJoinOperator(toks_, b, e);
        if (op == e) {
            plain.push_back(notExpr(p, scope).sql);
            if (p != e) syntax(p);
            continue;
        }
        const SqlExpr left = additive(p, scope);
        if (p != op) syntax(p);
        p += 2;
        const SqlExpr right = additive(p, scope);
        if (p != e) syntax(p);
        // "*=" keeps the rows of the left side, so the right side is the inner table, and "=*" is
        // the reverse. That side must resolve to a table, or there is nothing to attach the join
        // to.
        const SqlExpr& inner = toks_[op].isOp("*") ? right : left;
        if (!inner.table) syntax(op);
        joinConditions.emplace_back(inner.table, comparison(left, "=", right));
    }
    std::string from, joins;
    // Tables without a join condition form the comma list, and the inner ones follow as LEFT
    // JOINs. "from a, b where a.x *= b.x and a.y = 1" becomes a LEFT JOIN b on the first
    // condition, with the second left for the where clause. Several conditions on one inner table
    // are joined with AND.
    for (const ScopeTable& st : scope.tables) {
        std::string on;
        for (const auto& [table, condition] : joinConditions) {
            if (table == &st) on += (on.empty() ? "" : " AND ") + condition;
        }
        if (on.empty()) from += (from.empty() ? "" : ", ") + tableRefSql(st);
        else joins += " LEFT JOIN " + tableRefSql(st) + " ON " + on;
    }
    // If every table is an inner one, no left side remains to join to. A FROM that already holds a
    // JOIN is refused too, because the list is rebuilt here from the tables alone and would lose
    // its conditions.
    if (from.empty() || fromSql.find(" JOIN ") != std::string::npos) syntax(pos);
    fromSql = from + joins;
    // The caller writes WHERE in any case, so when all conditions have moved into joins a constant
    // true condition stands in. Otherwise each condition is put in parentheses before being joined
    // with AND.
    return plain.empty() ? "1" : [&] {
        std::string w;
        for (const std::string& c : plain) w += (w.empty() ? "(" : " AND (") + c + ")";
        return w;
    }();
}

// Translates the select in [pos, end) into SQL plus the descriptions of its result columns. The
// clauses are not parsed in written order: from comes first, then the list, where and the rest,
// and the text is put together last. A union is handled by calling this again for the right-hand
// side.
SelectPlan Translator::select(std::size_t pos, std::size_t end, const Scope* parent, bool aliasColumns)
{
    SelectPlan plan;
    const Clauses cl = findClauses(toks_, pos, end);
    expect(pos, "select");
    bool distinct = false;
    if (toks_[pos].is("distinct")) { distinct = true; ++pos; }
    else if (toks_[pos].is("all")) ++pos;

    Scope scope;
    scope.parent = parent;
    std::string fromSql;
    // Read ahead of the select list because names there are resolved through the scope. The
    // expressions keep pointers to entries of scope.tables, so that list must not change once the
    // select list is being parsed.
    if (cl.from != kNone) {
        if (cl.after(cl.from) == cl.from + 1) syntax(cl.from + 1);  // "from where"
        fromSql = fromClause(cl.from + 1, cl.after(cl.from), scope);
    }
    if (cl.into != kNone) {
        std::size_t p = cl.into + 1;
        // The target goes into the plan and not into the SQL text, so it is left to whoever
        // carries out the plan.
        const TableName into = parseTableName(toks_, p);
        plan.intoTable = into.name;
        plan.intoDatabase = into.database;
        if (p != cl.after(cl.into)) syntax(p);
    }

    // Select list.
    const std::size_t listEnd = cl.after(pos);
    std::vector<std::string> itemSql;
    bool anyAggregate = false;
    // The one way columns enter the plan, for listed, starred and hidden ones alike. It also notes
    // whether an aggregate was seen, which later decides if the select is grouped.
    auto addColumn = [&](const SqlExpr& e, std::string label, std::string assign) {
        OutputColumn oc;
        oc.type = e.type;
        // A bare NULL has no type, so it is described as a nullable int.
        if (e.nullLiteral) oc.type = makeType(BaseType::Int, true);
        oc.meta = wireColumn(oc.type, std::move(label));
        oc.assignVariable = std::move(assign);
        oc.sql = e.sql;
        // Source table and column are filled in just for plain columns. For an expression objectId
        // keeps its default, and the text-pointer step below skips columns whose objectId is zero.
        if (e.column && e.table) {
            oc.meta.table = e.table->info.name;
            oc.meta.baseColumn = e.column->name;
            oc.meta.identity = e.column->identity;
            if (cl.forBrowse != kNone && browsable(e.table->info)) {
                const bool isTimestamp = e.column->type.base == BaseType::Timestamp;
                oc.meta.key = e.table->info.inKey(e.column->name);
                oc.meta.timestamp = isTimestamp;
                // The timestamp and an identity column are not offered for update.
                oc.meta.updatable = !isTimestamp && !e.column->identity;
            }
            oc.objectId = e.table->info.id;
            oc.colid = e.column->colid;
        }
        plan.columns.push_back(std::move(oc));
        itemSql.push_back(e.sql);
        anyAggregate = anyAggregate || e.aggregate;
    };
    std::vector<SqlExpr> exprs;
    exprs.reserve(256);
    while (pos < listEnd) {
        const Token& t = toks_[pos];
        // Covers both "*" and "t.*", which take one and three tokens.
        if (t.isOp("*") || (t.kind == TokKind::Ident && toks_[pos + 1].isOp(".") && toks_[pos + 2].isOp("*"))) {
            const std::string qualifier = t.isOp("*") ? std::string() : t.text;
            pos += t.isOp("*") ? 1 : 3;
            bool matched = false;
            for (const ScopeTable& st : scope.tables) {
                // The qualifier may be the alias or the table's own name. Without one, the columns
                // of every table are added in the order of the from clause.
                if (!qualifier.empty() && !iequals(st.alias, qualifier) && !iequals(st.info.name, qualifier)) continue;
                matched = true;
                for (const ColumnInfo& c : st.info.columns) {
                    SqlExpr e;
                    e.sql = quoteIdent(st.alias) + "." + quoteIdent(c.name);
                    e.type = c.type;
                    e.table = &st;
                    e.column = &c;
                    exprs.push_back(e);
                    addColumn(exprs.back(), c.name, "");
                }
            }
            // Reached for an unknown qualifier, and also for "*" with no from clause, since there
            // are then no tables to match.
            if (!matched) throw SqlError(Msg::UnknownObject, {qualifier.empty() ? "*" : qualifier});
        } else if (t.kind == TokKind::Variable && toks_[pos + 1].isOp("=")) {
            // "@v = expression" assigns instead of returning a value, so the column has no label
            // and carries the variable's name.
            std::string var = t.text;
            pos += 2;
            exprs.push_back(expression(pos, scope));
            addColumn(exprs.back(), "", var);
            plan.assignment = true;
        } else if ((t.kind == TokKind::Ident || t.kind == TokKind::String) && toks_[pos + 1].isOp("=") &&
                   !isStatementKeyword(t)) {
            // The form "label = expression": an equals sign straight after a leading word or
            // string makes it a label and not a comparison.
            std::string label = t.text;
            pos += 2;
            exprs.push_back(expression(pos, scope));
            addColumn(exprs.back(), label, "");
        } else {
            exprs.push_back(expression(pos, scope));
            // The column's own name is the default. A name after "as", or a word or string
            // directly behind the expression, replaces it. For the latter the check against
            // listEnd keeps the next clause's keyword from being taken as a label.
            std::string label = labelOf(exprs.back());
            if (toks_[pos].is("as")) {
                ++pos;
                label = toks_[pos++].text;
            } else if (pos < listEnd && (toks_[pos].kind == TokKind::Ident || toks_[pos].kind == TokKind::String)) {
                label = toks_[pos++].text;
            }
            addColumn(exprs.back(), label, "");
        }
        if (pos < listEnd && toks_[pos].isOp(",")) {
            if (++pos < listEnd) continue;
            // Picks where the error points after a trailing comma: at the comma if the statement
            // ends there or a word that is not reserved follows, and otherwise at the reserved
            // word itself.
            if (toks_[pos].kind == TokKind::End || !isReservedWord(toks_[pos])) syntax(pos - 1);  // "select 1,"
            syntax(pos);
        }
        if (pos < listEnd) syntax(pos);
    }
    if (plan.columns.empty()) syntax(pos);
    // A select either assigns with all its columns or with none.
    if (plan.assignment && std::any_of(plan.columns.begin(), plan.columns.end(),
                                       [](const OutputColumn& c) { return c.assignVariable.empty(); })) {
        throw SqlError(Msg::MixedAssignment);
    }
    // Taken before browse mode adds hidden columns. Order by numbers, label matches and the
    // union's column count refer to these columns alone.
    const std::size_t visible = plan.columns.size();

    std::string tail;
    // This call may rewrite fromSql, which is why the tail is collected separately and the FROM
    // text is added near the end.
    if (cl.where != kNone) tail += " WHERE " + whereClause(cl.where + 1, cl.after(cl.where), scope, fromSql);
    // An aggregate without group by still folds the rows into one, so it counts as grouped.
    bool grouped = anyAggregate;
    if (cl.group != kNone) {
        grouped = true;
        std::size_t p = cl.group + 2;
        std::string list;
        while (true) {
            list += (list.empty() ? "" : ", ") + expression(p, scope).sql;
            if (toks_[p].isOp(",")) { ++p; continue; }
            break;
        }
        if (p != cl.after(cl.group)) syntax(p);
        tail += " GROUP BY " + list;
    }
    if (cl.having != kNone) {
        std::size_t p = cl.having + 1;
        SqlExpr h = expression(p, scope);
        if (p != cl.after(cl.having)) syntax(p);
        tail += " HAVING " + h.sql;
    }
    // Finds a select column whose SQL text is identical, giving its zero-based index or -1. Both
    // sides come from the same translation, so a column matches however its name was qualified if
    // the text comes out the same.
    auto findOutput = [&](const std::string& sql) -> int {
        for (std::size_t i = 0; i < visible; ++i) {
            if (plan.columns[i].sql == sql) return static_cast<int>(i);
        }
        return -1;
    };
    std::string orderSql;
    if (cl.order != kNone) {
        std::size_t p = cl.order + 2;
        const std::size_t orderEnd = cl.after(cl.order);
        while (p < orderEnd) {
            int index = -1;
            std::string sql;
            if (toks_[p].kind == TokKind::Integer) {
                // Positions are written from 1, so "order by 2" is index 1. Zero and numbers
                // beyond the visible columns are syntax errors.
                index = std::stoi(toks_[p].text) - 1;
                if (index < 0 || static_cast<std::size_t>(index) >= visible) syntax(p);
                ++p;
            } else {
                // A lone word is first tried as a column label; a qualified name or a function
                // call goes straight to the expression path. If several columns share the label,
                // the last one is taken, since the loop runs on.
                if (toks_[p].kind == TokKind::Ident && !toks_[p + 1].isOp(".") && !toks_[p + 1].isOp("(")) {
                    for (std::size_t i = 0; i < visible; ++i) {
                        if (plan.columns[i].meta.name == toks_[p].text && !plan.columns[i].meta.name.empty()) {
                            index = static_cast<int>(i);
                        }
                    }
                }
                if (index >= 0) {
                    ++p;
                } else {
                    SqlExpr o = expression(p, scope);
                    // An expression that repeats a select column is sorted by that column's
                    // position. One that does not match is sorted by its own SQL and leaves no
                    // entry in plan.orderBy.
                    index = findOutput(o.sql);
                    sql = o.sql;
                }
            }
            if (index >= 0) {
                // The position replaces the text, and the same one-based number is kept in the
                // plan.
                sql = std::to_string(index + 1);
                plan.orderBy.push_back(static_cast<std::uint8_t>(index + 1));
            }
            std::string dir;
            if (toks_[p].is("asc")) { ++p; }
            else if (toks_[p].is("desc")) { dir = " DESC"; ++p; }
            orderSql += (orderSql.empty() ? "" : ", ") + sql + dir;
            if (p < orderEnd && toks_[p].isOp(",")) { ++p; continue; }
            if (p < orderEnd) syntax(p);
        }
    }
    if (cl.compute != kNone) {
        std::size_t p = cl.compute;
        // Several compute clauses may follow each other and just the first is marked, so the end
        // of the group is taken from the next thing that can follow it: for browse, a union or the
        // end.
        const std::size_t computeEnd = cl.forBrowse != kNone ? cl.forBrowse : cl.unionAt != kNone ? cl.unionAt : end;
        while (p < computeEnd && toks_[p].is("compute")) {
            ++p;
            ComputePlan cp;
            while (true) {
                const Token& fn = toks_[p];
                auto op = std::find_if(kAggregateOps.begin(), kAggregateOps.end(),
                                       [&](const AggregateOp& a) { return fn.is(a.name); });
                // Checked before op is used below. Past this point it points at an entry of the
                // table.
                if (op == kAggregateOps.end() || !toks_[p + 1].isOp("(")) syntax(p);
                p += 2;
                SqlExpr operand = expression(p, scope);
                expect(p, ")");
                // The operand must also stand in the select list, because the compute row refers
                // to it by position: "compute sum(price)" needs price among the columns.
                const int index = findOutput(operand.sql);
                if (index < 0) throw SqlError(Msg::Syntax, {fn.text});
                TypeInfo t = operand.type;
                // Count gives an int, sum and avg widen integers, money and floats to the largest
                // type of their kind, and the rest, with min and max, keep the operand's type.
                if (op->code == 0x4b) t = makeType(BaseType::Int);
                else if ((op->code == 0x4d || op->code == 0x4f) && t.isInteger()) t = makeType(BaseType::Int);
                else if ((op->code == 0x4d || op->code == 0x4f) && t.isMoney()) t = makeType(BaseType::Money);
                else if ((op->code == 0x4d || op->code == 0x4f) && t.isFloat()) t = makeType(BaseType::Float);
                t.nullable = true;
                ComputeColumn cc;
                cc.op = op->code;
                // The column number here counts from 1, while cp.operands keeps the zero-based
                // index.
                cc.operandColumn = static_cast<std::uint8_t>(index + 1);
                cc.format = wireColumn(t, "");
                cp.columns.push_back(cc);
                cp.operands.push_back(index);
                cp.types.push_back(t);
                if (toks_[p].isOp(",")) { ++p; continue; }
                break;
            }
            if (toks_[p].is("by")) {
                ++p;
                while (true) {
                    SqlExpr b = expression(p, scope);
                    const int index = findOutput(b.sql);
                    // The columns after "by" must be selected as well, and are likewise stored
                    // counting from 1.
                    if (index < 0) throw SqlError(Msg::Syntax, {"by"});
                    cp.by.push_back(static_cast<std::uint8_t>(index + 1));
                    if (toks_[p].isOp(",")) { ++p; continue; }
                    break;
                }
            }
            plan.computes.push_back(std::move(cp));
        }
        if (p != computeEnd) syntax(p);
    }

    // Browse mode: the key and timestamp columns of every table, hidden when not selected.
    if (cl.forBrowse != kNone) {
        for (const ScopeTable& st : scope.tables) {
            if (!browsable(st.info)) continue;
            std::vector<std::string> wanted = st.info.key;
            if (st.info.timestampColumn >= 0) wanted.push_back(st.info.columns[static_cast<std::size_t>(st.info.timestampColumn)].name);
            for (const std::string& name : wanted) {
                const ColumnInfo* c = st.info.column(name);
                if (!c) continue;
                // Compared by table and column id, so a key column selected under another label is
                // not added a second time.
                const bool selected = std::any_of(plan.columns.begin(), plan.columns.end(), [&](const OutputColumn& oc) {
                    return oc.objectId == st.info.id && oc.colid == c->colid;
                });
                if (selected) continue;
                SqlExpr e;
                e.sql = quoteIdent(st.alias) + "." + quoteIdent(c->name);
                e.type = c->type;
                e.table = &st;
                e.column = c;
                addColumn(e, c->name, "");
                // addColumn has already set the key and timestamp flags, as table and column are
                // filled in above. Being added after visible was taken, the column does not count
                // towards order by or union.
                plan.columns.back().meta.hidden = true;
            }
        }
        // "for browse" is two tokens, and nothing may follow it but a union or the end.
        if (cl.forBrowse + 2 != (cl.unionAt != kNone ? cl.unionAt : end)) syntax(cl.forBrowse + 2);
    }

    // Text and image columns of base tables carry a text pointer built from the row id.
    const bool rowsAreSourceRows = !distinct && !grouped && cl.unionAt == kNone && !aliasColumns;
    std::vector<std::string> extras;
    for (OutputColumn& oc : plan.columns) {
        if (!rowsAreSourceRows || !oc.type.isLob() || oc.objectId == 0) continue;
        const ScopeTable* st = nullptr;
        for (const ScopeTable& s : scope.tables) {
            // The id alone does not settle it when a table is joined to itself, so the alias at
            // the start of the column's SQL must match too.
            if (s.info.id == oc.objectId && oc.sql.rfind(quoteIdent(s.alias) + ".", 0) == 0) st = &s;
        }
        if (!st || st->info.kind != 'U') continue;
        // The extra values come after the plan's columns in the result row, and the index counts
        // on from there. With three columns, the first text column has its row id at 3 and a
        // timestamp at 4, and the next starts at 5. Columns must not be added after this point.
        oc.rowidIndex = static_cast<int>(plan.columns.size() + extras.size());
        extras.push_back(quoteIdent(st->alias) + ".rowid");
        if (st->info.timestampColumn >= 0) {
            oc.timestampIndex = static_cast<int>(plan.columns.size() + extras.size());
            extras.push_back(quoteIdent(st->alias) + "." +
                             quoteIdent(st->info.columns[static_cast<std::size_t>(st->info.timestampColumn)].name));
        }
    }

    std::string items;
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        items += (i ? ", " : "") + plan.columns[i].sql;
        // Gives the columns the fixed names c1, c2 and so on, in place of names that could be
        // missing or repeated.
        if (aliasColumns) items += " AS c" + std::to_string(i + 1);
    }
    // The order must match the indexes handed out above, and these values have no entry in
    // plan.columns.
    for (const std::string& x : extras) items += ", " + x;
    plan.sql = "SELECT " + std::string(distinct ? "DISTINCT " : "") + items;
    if (!fromSql.empty()) plan.sql += " FROM " + fromSql;
    plan.sql += tail;
    if (cl.unionAt != kNone) {
        std::size_t p = cl.unionAt + 1;
        std::string op = " UNION ";
        if (toks_[p].is("all")) { op = " UNION ALL "; ++p; }
        // Further unions are handled inside this call. An order by at the very end is parsed there
        // too and comes back as part of rest.sql, where SQLite applies it to the whole union.
        SelectPlan rest = select(p, end, parent);
        if (rest.columns.size() != visible) throw SqlError(Msg::Syntax, {"union"});
        plan.sql += op + rest.sql;
        // Takes over the sort columns of the right-hand side, so the plan describes an order by
        // written after the last select.
        if (plan.orderBy.empty()) plan.orderBy = rest.orderBy;
    }
    if (!orderSql.empty()) plan.sql += " ORDER BY " + orderSql;
    return plan;
}

}  // namespace tdslite::engine
