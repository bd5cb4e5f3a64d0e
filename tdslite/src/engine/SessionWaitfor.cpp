// waitfor delay 'hh:mm:ss[.mmm]' and waitfor time 'hh:mm[:ss]': the session
// sleeps, in short steps so that a client's cancel ends the wait at once.
#include <chrono>
#include <thread>

#include "engine/DateTime.h"
#include "engine/SessionImpl.h"

namespace tdslite::engine {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStep{10};
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

std::int64_t millisecondsOfDay(const CivilTime& t)
{
    return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

}  // namespace

Flow SessionImpl::execWaitfor(const Statement& s, ExecContext& ctx)
{
    std::size_t pos = s.begin + 1;
    const Token& how = ctx.toks[pos];
    if (!how.is("delay") && !how.is("time")) {
        // waitfor errorexit / processexit / mirrorexit: no such events here.
        if (how.is("errorexit") || how.is("processexit") || how.is("mirrorexit")) return Flow::Next;
        throw SqlError(Msg::Syntax, {how.kind == TokKind::End ? "end of batch" : how.text});
    }
    ++pos;
    const std::size_t valueAt = pos;
    TypeInfo type;
    const SqlValue v = evaluate(ctx, pos, &type);
    if (pos != s.end) throw SqlError(Msg::Syntax, {ctx.toks[pos].text});
    const std::string text = convertValue(v, type, makeType(BaseType::VarChar, true, 30)).bytes;
    const auto when = v.isNull() ? std::nullopt : parseDateTime(text);
    if (!when) throw SqlError(Msg::Syntax, {ctx.toks[valueAt].text});
    std::int64_t waitMs = millisecondsOfDay(*when);
    if (how.is("time")) {
        const std::int64_t now = millisecondsOfDay(currentTime());
        waitMs = (waitMs - now + kDayMs) % kDayMs;
    }
    const auto until = std::chrono::steady_clock::now() + milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        if (ctx.out.cancelled()) return Flow::Abort;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kStep, until - std::chrono::steady_clock::now()));
    }
    return Flow::Next;
}

}  // namespace tdslite::engine
