// Stored procedures: parameters with defaults and output, bodies with
// variables, if/while, return status; exec in a batch and RPC.
#include "RecordingSink.h"

namespace tdslite::test {
namespace {

Value textValue(std::string s)
{
    Value v;
    v.kind = Value::Kind::Bytes;
    v.bytes = std::move(s);
    return v;
}

RpcParam charParam(std::string name, std::string value, bool output = false)
{
    RpcParam p;
    p.name = std::move(name);
    p.format.type = SybType::Char;
    p.format.maxLength = 255;
    p.value = textValue(std::move(value));
    p.output = output;
    return p;
}

class ProcedureTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ok("create table acct (id int, balance money)"
           " insert acct values (1, $10) insert acct values (2, $20)");
        ok("create procedure deposit @id int, @amount money = $1, @newbalance money output as\n"
           "  if not exists (select * from acct where id = @id)\n"
           "  begin\n"
           "    print 'no account'\n"
           "    return 1\n"
           "  end\n"
           "  update acct set balance = balance + @amount where id = @id\n"
           "  select @newbalance = balance from acct where id = @id\n"
           "  return 0");
    }
};

TEST_F(ProcedureTest, ExecAssignsOutputParametersAndReturnStatus)
{
    RecordingSink s = ok("declare @b money, @r int\n"
                         "exec @r = deposit 1, $5, @newbalance = @b output\n"
                         "select @b, @r");
    EXPECT_EQ(s.returnStatuses, std::vector<std::int32_t>{0});
    ASSERT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(s.outputs[0].first.at(0).name, "@newbalance");
    EXPECT_EQ(static_cast<int>(s.outputs[0].first.at(0).type), static_cast<int>(SybType::MoneyN));
    EXPECT_EQ(show(s.outputs[0].second.at(0)), "$15.0000");
    ASSERT_EQ(s.results.size(), 1u);
    EXPECT_EQ(showRows(s.results[0]), "$15.0000|0;");
    // update and select inside the procedure: DONEINPROC; then status, params, DONEPROC; then the select.
    EXPECT_EQ(s.orderText(), "IISOPFRD");
}

TEST_F(ProcedureTest, DefaultParameterAndEarlyReturn)
{
    RecordingSink s = ok("exec deposit @id = 2, @newbalance = null");
    EXPECT_EQ(s.returnStatuses, std::vector<std::int32_t>{0});
    EXPECT_EQ(rows("select balance from acct where id = 2"), "$21.0000;");
    RecordingSink missing = ok("exec deposit 99, $1, null");
    EXPECT_EQ(missing.returnStatuses, std::vector<std::int32_t>{1});
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0].text, "no account");
    EXPECT_EQ(missing.dones.back().kind, DoneKind::DoneProc);
}

TEST_F(ProcedureTest, ParameterErrors)
{
    EXPECT_EQ(run("exec deposit @amount = $1").errors(), std::vector<std::int32_t>{201});
    EXPECT_EQ(run("exec deposit 1, @nosuch = 3").errors(), std::vector<std::int32_t>{8145});
}

TEST_F(ProcedureTest, RpcConvertsCharacterParametersAndReturnsOutputs)
{
    std::vector<RpcParam> params{charParam("@id", "1"), charParam("@amount", "2.5"), charParam("@newbalance", "", true)};
    RecordingSink s;
    session_->executeRpc("deposit", params, s);
    EXPECT_TRUE(s.errors().empty()) << s.messageText();
    EXPECT_EQ(s.returnStatuses, std::vector<std::int32_t>{0});
    ASSERT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(show(s.outputs[0].second.at(0)), "$12.5000");
    ASSERT_FALSE(s.dones.empty());
    EXPECT_EQ(s.dones.back().kind, DoneKind::DoneProc);
    EXPECT_FALSE(s.dones.back().status & kDoneMore);

    RecordingSink unknown;
    std::vector<RpcParam> none;
    session_->executeRpc("nosuch", none, unknown);
    EXPECT_EQ(unknown.errors(), std::vector<std::int32_t>{2812});
    ASSERT_FALSE(unknown.dones.empty());
    EXPECT_TRUE(unknown.dones.back().status & kDoneError);
}

TEST_F(ProcedureTest, LanguageParametersAreVariablesOfTheBatch)
{
    // As jTDS sends a parameterised statement: named parameters beside the text.
    RpcParam id;
    id.name = "@P0";
    id.format.type = SybType::IntN;
    id.format.maxLength = 4;
    id.value.kind = Value::Kind::Integer;
    id.value.integer = 2;
    RpcParam nothing;
    nothing.name = "@P2";
    nothing.format.type = SybType::VarChar;
    nothing.format.maxLength = 255;
    const std::vector<RpcParam> params = {id, charParam("@P1", "x"), nothing};
    RecordingSink sink;
    session_->executeBatchWithParams("select id, @P1, @P2 from acct where id = @P0", params, sink);
    EXPECT_TRUE(sink.errors().empty()) << sink.messageText();
    ASSERT_EQ(sink.results.size(), 1u);
    EXPECT_EQ(showRows(sink.results.front()), "2|x|NULL;");
    RecordingSink after;
    session_->executeBatch("select @P0", after);
    EXPECT_FALSE(after.errors().empty()) << "parameters belong to their batch only";

    // Unnamed parameters fill the variables in the order they first appear.
    std::vector<RpcParam> unnamed = {id, charParam("", "y")};
    unnamed[0].name.clear();
    RecordingSink positional;
    session_->executeBatchWithParams("select @a, @b from acct where id = @a", unnamed, positional);
    EXPECT_TRUE(positional.errors().empty()) << positional.messageText();
    ASSERT_EQ(positional.results.size(), 1u);
    EXPECT_EQ(showRows(positional.results.front()), "2|y;");
}

TEST_F(EngineTest, ProcedureBodiesRunLoopsAndVariables)
{
    ok("create proc counter @n int as\n"
       "declare @i int, @s varchar(50)\n"
       "select @i = 0, @s = ''\n"
       "while @i < @n\n"
       "begin\n"
       "  select @i = @i + 1\n"
       "  if @i = 2 continue\n"
       "  set @s = @s + convert(varchar, @i)\n"
       "  if @i >= 4 break\n"
       "end\n"
       "select @s");
    EXPECT_EQ(rows("counter 10"), "134;");
    EXPECT_EQ(rows("exec counter 1"), "1;");
}

}  // namespace
}  // namespace tdslite::test
