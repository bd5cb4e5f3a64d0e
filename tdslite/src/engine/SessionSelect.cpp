// Select: streams rows from SQLite to the sink one at a time, with text
// pointers for text and image values, set rowcount, set textsize, variable
// assignment and COMPUTE rows computed on the way.
#include <algorithm>

#include "engine/SessionImpl.h"
#include "engine/SqlFunctions.h"

namespace tdslite::engine {
namespace {

// Runs a select along one of three paths: into a table, into variables, or as rows to the sink.
// execSelect translates the statement and calls selectInto or streamSelect, which steps SQLite and
// has readRow make wire values. Each compute clause has a ComputeState with one Accumulator per
// aggregate, fed from the stored values. Formats go out before rows, and a group's compute row
// goes out before the row that starts the next group.
constexpr std::uint8_t kOpCount = 0x4b, kOpSum = 0x4d, kOpAvg = 0x4f, kOpMin = 0x51, kOpMax = 0x52;

// Integer pairs stay integers so that large values lose nothing in a conversion to double. Values
// that are not numbers compare by bytes, so "10" sorts before "9". Callers deal with nulls first.
int compareValues(const SqlValue& a, const SqlValue& b)
{
    const bool an = a.kind == SqlValue::Kind::Integer || a.kind == SqlValue::Kind::Real;
    const bool bn = b.kind == SqlValue::Kind::Integer || b.kind == SqlValue::Kind::Real;
    if (an && bn) {
        if (a.kind == SqlValue::Kind::Integer && b.kind == SqlValue::Kind::Integer) {
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        }
        return a.asReal() < b.asReal() ? -1 : a.asReal() > b.asReal() ? 1 : 0;
    }
    return a.bytes.compare(b.bytes);
}

bool sameValue(const SqlValue& a, const SqlValue& b)
{
    // Two nulls count as equal, so rows with a null by value share a group.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return compareValues(a, b) == 0;
}

// One aggregate of a compute clause over the rows of the current group.
struct Accumulator {
    std::uint8_t op;
    TypeInfo type;
    std::int64_t count = 0;
    std::int64_t intSum = 0;
    double realSum = 0;
    SqlValue extreme;

    // Nulls are left out of every aggregate, count included. The first other value becomes the
    // extreme whatever the operator; after that only min and max replace it.
    void add(const SqlValue& v)
    {
        if (v.isNull()) return;
        ++count;
        if (v.kind == SqlValue::Kind::Integer) intSum += v.integer;
        realSum += v.asReal();
        if (extreme.isNull() || (op == kOpMin && compareValues(v, extreme) < 0) ||
            (op == kOpMax && compareValues(v, extreme) > 0)) {
            extreme = v;
        }
    }
    SqlValue result() const
    {
        switch (op) {
        case kOpCount: return SqlValue::ofInt(count);
        case kOpMin: case kOpMax: return extreme;
        default: break;
        }
        // Sum and avg over no values are null, while count gives 0.
        if (count == 0) return {};
        const bool integral = type.isInteger() || type.isExact();
        // Checked for sum only: 2147483647 and 1 overflow as a sum, but their avg, 1073741824,
        // fits.
        if (op == kOpSum && type.isInteger() && (intSum < INT32_MIN || intSum > INT32_MAX)) {
            throw SqlError(Msg::ArithmeticOverflow);  // the sum of integers is an int
        }
        if (op == kOpSum) return integral ? SqlValue::ofInt(intSum) : SqlValue::ofReal(realSum);
        // Integer division drops the fraction: 3 and 4 average to 7 / 2 = 3.
        return integral ? SqlValue::ofInt(intSum / count) : SqlValue::ofReal(realSum / static_cast<double>(count));
    }
};

struct ComputeState {
    const ComputePlan* plan;
    std::uint16_t id;
    std::vector<Accumulator> acc;
    std::vector<SqlValue> byValues;
    bool hasRows = false;

    // Keeps each operator and type but clears the totals. byValues stays, since streamSelect sets
    // it again for each row.
    void reset()
    {
        for (Accumulator& a : acc) a = Accumulator{a.op, a.type};
        hasRows = false;
    }
};

}  // namespace

Flow SessionImpl::execSelect(const Statement& s, ExecContext& ctx)
{
    std::vector<SqlValue> binds;
    Translator tr(ctx.toks, *this, binds);
    const SelectPlan plan = tr.select(s.begin, s.end, nullptr);
    if (!plan.intoTable.empty()) {
        // Both translations fill the same vector through tr, so the first one's values are cleared
        // before the second.
        binds.clear();
        selectInto(tr.select(s.begin, s.end, nullptr, true), binds, ctx);
        done(ctx, kDoneFinal, lastRowcount_, true);
        lastError_ = 0;
        return Flow::Next;
    }
    const Flow f = streamSelect(plan, binds, ctx);
    if (f == Flow::Next) lastError_ = 0;
    return f;
}

// values must already have one slot per column. An empty raw selects the direct path; otherwise
// raw keeps the stored values for the aggregates and by lists.
void SessionImpl::readRow(const SelectPlan& plan, sqlite3_stmt* stmt, std::vector<SqlValue>& raw,
                          std::vector<Value>& values) const
{
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        const OutputColumn& c = plan.columns[i];
        if (raw.empty()) {  // no compute clause needs the stored values
            readWireColumn(stmt, static_cast<int>(i), c.type, textsize_, values[i]);
        } else {
            raw[i] = readColumn(stmt, static_cast<int>(i));
            values[i] = toWire(raw[i], c.type, textsize_);
        }
        // The pointer is built from the rowid carried in the same result row; null values get
        // none.
        if (c.rowidIndex >= 0 && !values[i].isNull()) {
            values[i].hasTextPointer = true;
            const std::string ptr = makeTextPointer(c.objectId, c.colid, sqlite3_column_int64(stmt, c.rowidIndex));
            std::copy(ptr.begin(), ptr.end(), values[i].textPointer.begin());
            if (c.timestampIndex >= 0 && sqlite3_column_bytes(stmt, c.timestampIndex) == 8) {
                const auto* ts = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c.timestampIndex));
                std::copy(ts, ts + 8, values[i].textTimestamp.begin());
            }
        }
    }
}

Flow SessionImpl::streamSelect(const SelectPlan& plan, const std::vector<SqlValue>& binds, ExecContext& ctx)
{
    Stmt stmt = prepare(plan.sql, binds);
    std::int32_t count = 0;
    if (plan.assignment) {
        // Each row assigns again, so the last row read wins and an empty result leaves the
        // variables untouched.
        while (step(stmt) == SQLITE_ROW) {
            for (std::size_t i = 0; i < plan.columns.size(); ++i) {
                const SqlValue v = readColumn(stmt.get(), static_cast<int>(i));
                assignVariable(plan.columns[i].assignVariable, v, plan.columns[i].type);
            }
            ++count;
            if (rowcount_ > 0 && count >= rowcount_) break;
        }
        lastRowcount_ = count;
        done(ctx, kDoneFinal, count, true);
        return Flow::Next;
    }

    std::vector<Column> formats;
    for (const OutputColumn& c : plan.columns) {
        formats.push_back(c.meta);
        if (c.type.isLob()) formats.back().maxLength = textsize_;  // text and image: as long as set textsize lets them be
    }
    std::vector<ComputeState> computes;
    for (std::size_t i = 0; i < plan.computes.size(); ++i) {
        ComputeState st{&plan.computes[i], static_cast<std::uint16_t>(i + 1), {}, {}, false};
        for (std::size_t k = 0; k < plan.computes[i].columns.size(); ++k) {
            st.acc.push_back(Accumulator{plan.computes[i].columns[k].op, plan.computes[i].types[k]});
        }
        computes.push_back(std::move(st));
    }
    // Clauses with longer by lists close first.
    std::vector<ComputeState*> closeOrder;
    // These pointers lead into computes, which must not grow from here on.
    for (ComputeState& c : computes) closeOrder.push_back(&c);
    // A change in a also closes the group of (a, b), so the inner compute row must precede the
    // outer one. Clauses of equal length keep their statement order.
    std::stable_sort(closeOrder.begin(), closeOrder.end(),
                     [](const ComputeState* a, const ComputeState* b) { return a->plan->by.size() > b->plan->by.size(); });

    if (fmtonly_) {
        ctx.out.sink().rowFormat(formats);
        done(ctx, kDoneFinal, 0, false);
        return Flow::Next;
    }
    // The first step runs the statement, so errors surface before the format goes out.
    int rc = step(stmt);
    ResultSink& sink = ctx.out.sink();
    sink.rowFormat(formats);
    for (const ComputeState& c : computes) sink.computeFormat(c.id, c.plan->columns, c.plan->by);
    if (!plan.orderBy.empty()) sink.orderBy(plan.orderBy);

    auto emitCompute = [&](ComputeState& c) {
        std::vector<Value> values;
        for (const Accumulator& a : c.acc) values.push_back(toWire(a.result(), a.type, textsize_));
        sink.computeRow(c.id, values);
        c.reset();
    };

    std::vector<SqlValue> raw(computes.empty() ? 0 : plan.columns.size());
    std::vector<Value> values(plan.columns.size());
    while (rc == SQLITE_ROW) {
        if (ctx.out.cancelled()) return Flow::Abort;
        // With a rowcount of 2 the third row has been stepped to but is neither sent nor counted;
        // the closing compute rows still go out.
        if (rowcount_ > 0 && count >= rowcount_) break;
        readRow(plan, stmt.get(), raw, values);
        // Groups close before the new row is added, as it already belongs to the next group.
        // hasRows keeps the first row from closing an empty one.
        for (ComputeState* c : closeOrder) {
            if (c->plan->by.empty()) continue;
            std::vector<SqlValue> by;
            // By columns count from 1, whereas the operands below index raw from 0.
            for (std::uint8_t col : c->plan->by) by.push_back(raw[col - 1u]);
            const bool changed = c->hasRows && !std::equal(by.begin(), by.end(), c->byValues.begin(), sameValue);
            if (changed) emitCompute(*c);
            c->byValues = std::move(by);
        }
        sink.row(values);
        for (ComputeState& c : computes) {
            c.hasRows = true;
            for (std::size_t k = 0; k < c.acc.size(); ++k) c.acc[k].add(raw[static_cast<std::size_t>(c.plan->operands[k])]);
        }
        ++count;
        rc = step(stmt);
    }
    // Closes the groups still open at the end. Without rows, a clause with by sends nothing, but
    // one without by still sends its row.
    for (ComputeState* c : closeOrder) {
        if (c->hasRows || c->plan->by.empty()) emitCompute(*c);
    }
    lastRowcount_ = count;
    done(ctx, kDoneFinal, count, true);
    return Flow::Next;
}

}  // namespace tdslite::engine
