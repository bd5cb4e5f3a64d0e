// The commit service's procedures for two-phase commit, called by RPC as a
// DB-Library two-phase-commit layer does.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

RpcParam param(std::string name, std::string text)
{
    RpcParam p;
    p.name = std::move(name);
    p.format.type = SybType::VarChar;
    p.format.maxLength = 255;
    p.value.kind = Value::Kind::Bytes;
    p.value.bytes = std::move(text);
    return p;
}

RpcParam intParam(std::string name, std::int64_t v)
{
    RpcParam p;
    p.name = std::move(name);
    p.format.type = SybType::Int4;
    p.format.maxLength = 4;
    p.value.kind = Value::Kind::Integer;
    p.value.integer = v;
    return p;
}

class CommitServiceTest : public EngineTest {
protected:
    RecordingSink rpc(const char* procedure, std::vector<RpcParam> params)
    {
        RecordingSink s;
        session_->executeRpc(procedure, params, s);
        return s;
    }
    std::string status(std::int64_t commid)
    {
        RecordingSink s = rpc("sp_stat_xact", {intParam("@commid", commid)});
        return s.results.empty() ? "<none>" : showRows(s.results[0]);
    }
};

TEST_F(CommitServiceTest, DistributedTransactionLifeCycle)
{
    RecordingSink start = rpc("sp_start_xact", {param("@applname", "app"), param("@xactname", "move"), param("@sitecount", "2")});
    ASSERT_TRUE(start.errors().empty()) << start.messageText();
    ASSERT_EQ(start.results.size(), 1u);
    EXPECT_EQ(start.results[0].columns.at(0).name, "commid");
    EXPECT_EQ(showRows(start.results[0]), "1;");
    EXPECT_EQ(start.returnStatuses, std::vector<std::int32_t>{0});
    EXPECT_EQ(start.orderText(), "FRISP") << "result set in the procedure, status, DONEPROC";

    EXPECT_EQ(status(1), "b;");
    EXPECT_TRUE(rpc("sp_commit_xact", {intParam("@commid", 1)}).errors().empty());
    EXPECT_EQ(status(1), "c;");

    RecordingSink scan = rpc("sp_scan_xact", {intParam("@commid", 1)});
    ASSERT_EQ(scan.results.size(), 1u);
    const auto& row = scan.results[0].rows.at(0);
    EXPECT_EQ(show(row.at(1)) + "|" + show(row.at(2)) + "|" + show(row.at(3)) + "|" + show(row.at(4)), "app|move|2|c");

    rpc("sp_remove_xact", {intParam("@commid", 1), intParam("@sitecount", 1)});
    EXPECT_EQ(status(1), "c;") << "one site still participates";
    rpc("sp_remove_xact", {intParam("@commid", 1)});
    EXPECT_EQ(status(1), "u;") << "removed when the last site is done";
}

TEST_F(CommitServiceTest, CommitIdsAreNeverReusedAfterRemoval)
{
    auto start = [&](const char* name) {
        RecordingSink s = rpc("sp_start_xact", {param("@applname", "app"), param("@xactname", name), param("@sitecount", "1")});
        EXPECT_TRUE(s.errors().empty()) << s.messageText();
        return s.results.empty() ? std::string("<no result>") : showRows(s.results[0]);
    };
    EXPECT_EQ(start("first"), "1;");
    EXPECT_EQ(start("second"), "2;");
    EXPECT_TRUE(rpc("sp_remove_xact", {intParam("@commid", 2)}).errors().empty());
    EXPECT_EQ(status(2), "u;");
    EXPECT_EQ(start("third"), "3;") << "the removed highest id 2 is not handed out again";
    EXPECT_TRUE(rpc("sp_remove_xact", {intParam("@commid", 1)}).errors().empty());
    EXPECT_TRUE(rpc("sp_remove_xact", {intParam("@commid", 3)}).errors().empty());
    EXPECT_EQ(start("fourth"), "4;") << "nor are ids once the table is empty";
    EXPECT_EQ(status(4), "b;");
}

TEST_F(CommitServiceTest, AbortSurvivesTheCallersRollbackAndUnknownIdsAreReported)
{
    ok("begin tran");
    RecordingSink start = rpc("sp_start_xact", {param("", "app"), param("", "x"), param("", "1")});
    ASSERT_EQ(showRows(start.results.at(0)), "1;");
    ok("rollback tran");
    EXPECT_EQ(status(1), "b;") << "the commit service's record is its own";
    rpc("sp_abort_xact", {intParam("@commid", 1)});
    EXPECT_EQ(status(1), "a;");
    RecordingSink unknown = rpc("sp_commit_xact", {intParam("@commid", 42)});
    EXPECT_EQ(unknown.errors(), std::vector<std::int32_t>{8501});
    EXPECT_EQ(unknown.returnStatuses, std::vector<std::int32_t>{-1});
    EXPECT_EQ(rows("exec sp_stat_xact 42"), "u;") << "also callable with exec";
}

struct DecidedCase {
    const char* decide;     // the first outcome
    const char* reverse;    // the other one, refused
    const char* status;
};

const DecidedCase kDecided[] = {
    {"sp_commit_xact", "sp_abort_xact", "c;"},
    {"sp_abort_xact", "sp_commit_xact", "a;"},
};

TEST_F(CommitServiceTest, AnOutcomeOnceRecordedIsFinal)
{
    std::int64_t commid = 0;
    for (const DecidedCase& c : kDecided) {
        SCOPED_TRACE(c.decide);
        ++commid;
        rpc("sp_start_xact", {param("", "app"), param("", "x"), param("", "2")});
        ASSERT_TRUE(rpc(c.decide, {intParam("@commid", commid)}).errors().empty());
        RecordingSink again = rpc(c.decide, {intParam("@commid", commid)});
        EXPECT_TRUE(again.errors().empty()) << "the same outcome again is no change: " << again.messageText();
        EXPECT_EQ(again.returnStatuses, std::vector<std::int32_t>{0});
        RecordingSink refused = rpc(c.reverse, {intParam("@commid", commid)});
        EXPECT_EQ(refused.errors(), std::vector<std::int32_t>{8502});
        EXPECT_EQ(refused.messages.at(0).severity, 16);
        EXPECT_EQ(refused.returnStatuses, std::vector<std::int32_t>{-1}) << "the caller's abort_xact fails";
        EXPECT_EQ(status(commid), c.status) << "the recorded outcome stays";
    }
}

}  // namespace
}  // namespace tdslite::test
