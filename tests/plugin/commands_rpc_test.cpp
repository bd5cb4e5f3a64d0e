// Remote procedures against dbdouble: the parameter value buffers live from
// command 118 to dbrpcsend and are freed after it, every parameter travels
// as character data, and command 114 stores a return value and its name.
#include <string>
#include <vector>

#include "commands_test_support.h"
#include "plugin/dblib/RemoteProcedure.h"

namespace kivo::commandstest {
namespace {

using testhost::AlertShown;
using testhost::LongValue;
using testhost::StringValue;

constexpr int kNumRets = 113, kRetData = 114, kRetStatus = 115, kHasRetStat = 116, kRpcInit = 117, kRpcParam = 118,
              kRpcSend = 119;

// What dbrpcparam received, and what its value pointers held when dbrpcsend ran.
struct RpcParamCall {
    std::string name;
    int status;
    int type;
    DBINT maxlen;
    DBINT datalen;
    const BYTE* value;
};
std::vector<RpcParamCall> gParams;
std::vector<std::string> gValuesAtSend;
int gListCountAtSend = -1;
tb::Handle gConnection = tb::kNullHandle;

std::string StringVariable(const HostValue& value) {
    return std::string(reinterpret_cast<const char*>(value.data() + abi::hv::StringText + 1), value.data()[abi::hv::StringText]);
}

class RpcTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        gParams.clear();
        gValuesAtSend.clear();
        gListCountAtSend = -1;
        gConnection = connection;
        table.dbrpcparam = [](DBPROCESS*, const char* name, BYTE status, int type, DBINT maxlen, DBINT datalen,
                              BYTE* value) -> RETCODE {
            gParams.push_back({name, status, type, maxlen, datalen, value});
            return SUCCEED;
        };
        table.dbrpcsend = [](DBPROCESS*) -> RETCODE {
            for (const RpcParamCall& p : gParams)
                gValuesAtSend.emplace_back(reinterpret_cast<const char*>(p.value), static_cast<std::size_t>(p.datalen));
            gListCountAtSend = ParameterValueCount(RecordLock<ProcRecord>(gConnection)->returnValues);
            return SUCCEED;
        };
        host.variables["amount"] = LongValue(42);
        host.variables["who"] = StringValue("Zo\x8A", 40);  // host characters: the last one is a-umlaut
    }
    void Param(const char* name, int status, const char* variable) {
        Call(kRpcParam, {Handle{connection}, Str{name}, Integer{static_cast<std::int16_t>(status)}, Str{variable}});
    }
};

TEST_F(RpcTest, ValuesStayAliveUntilSendAndAreFreedAfterIt) {
    EXPECT_EQ(Call(kRpcInit, {Handle{connection}, Str{"sp_pay"}, Integer{0}}).number, SUCCEED);
    EXPECT_NE(Log().find("dbrpcinit(dbproc, \"sp_pay\", 0)"), std::string::npos) << Log();
    Param("@amount", 0, "amount");
    Param("@who", 1, "who");
    EXPECT_EQ(Call(kRpcSend, {Handle{connection}}).number, SUCCEED);
    EXPECT_EQ(gListCountAtSend, 2) << "both value buffers are kept until dbrpcsend";
    EXPECT_EQ(gValuesAtSend, (std::vector<std::string>{"42", "Zo\xE4"}))
        << "the values as text (server characters) are still there when the call is sent";
    EXPECT_EQ(Record().returnValues, tb::kNullHandle) << "the list is gone after dbrpcsend";
}

TEST_F(RpcTest, EveryParameterIsCharacterDataWithItsMaximumLength) {
    Call(kRpcInit, {Handle{connection}, Str{"sp_pay"}, Integer{0}});
    Param("@amount", 0, "amount");
    Param("@out", 1, "amount");
    ASSERT_EQ(gParams.size(), 2u);
    EXPECT_EQ(gParams[0].name, "@amount");
    EXPECT_EQ(gParams[0].type, SYBCHAR);
    EXPECT_EQ(gParams[0].datalen, 2) << "a long integer 42 travels as the two characters 4 and 2";
    EXPECT_EQ(gParams[0].maxlen, -1) << "an input parameter has no maximum length";
    EXPECT_EQ(gParams[1].status, 1);
    EXPECT_EQ(gParams[1].maxlen, 255) << "a return parameter may come back with 255 characters";
    ResetParameterValues(Record().returnValues);  // the call is never sent: release its values as closing would
}

TEST_F(RpcTest, SecondInitFreesTheFirstCallsValues) {
    Call(kRpcInit, {Handle{connection}, Str{"sp_a"}, Integer{0}});
    Param("@amount", 0, "amount");
    const tb::Handle first = Record().returnValues;
    ASSERT_EQ(ParameterValueCount(first), 1);
    Call(kRpcInit, {Handle{connection}, Str{"sp_b"}, Integer{0}});
    EXPECT_FALSE(tb::IsValidHandle(first)) << "the first list is released by the next command 117";
    EXPECT_EQ(ParameterValueCount(Record().returnValues), 0) << "and a new empty one takes its place";
}

TEST_F(RpcTest, ThinQueriesPassTheirValues) {
    double_->setResult("dbnumrets", 2);
    double_->setResult("dbretstatus", -6);
    double_->setResult("dbhasretstat", 1);
    EXPECT_EQ(Call(kNumRets, {Handle{connection}}).number, 2);
    EXPECT_EQ(Call(kRetStatus, {Handle{connection}}).number, -6);
    EXPECT_EQ(Call(kHasRetStat, {Handle{connection}}).number, 1);
}

class RetDataTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        double_->setText("dbretdata", "hello");
        double_->setResult("dbretlen", 5);
        double_->setResult("dbrettype", SYBVARCHAR);
        double_->setText("dbretname", "@greeting");
        host.variables["value"] = StringValue("", 80);
        host.variables["name"] = StringValue("", 80);
    }
    Outcome RetData(int number, const std::string& valueTarget, const std::string& nameTarget) {
        return Call(kRetData, {Handle{connection}, Integer{static_cast<std::int16_t>(number)}, Str{valueTarget},
                               Str{nameTarget}, Integer{0}});
    }
};

TEST_F(RetDataTest, StoresValueAndNameAndGivesTheServerType) {
    const Outcome outcome = RetData(1, "value", "name");
    EXPECT_EQ(outcome.number, 1);
    EXPECT_EQ(StringVariable(Variable("value")), "hello");
    EXPECT_EQ(StringVariable(Variable("name")), "@greeting");
    EXPECT_EQ(outcome.integerArg(4), SYBVARCHAR) << "the server type comes back in the out argument";
}

TEST_F(RetDataTest, EmptyNameTargetStoresOnlyTheValue) {
    EXPECT_EQ(RetData(1, "value", "").number, 1);
    EXPECT_EQ(StringVariable(Variable("value")), "hello");
    EXPECT_EQ(CallCount("dbretname"), 0) << "the name is not asked for:\n" << Log();
}

TEST_F(RetDataTest, NoSuchReturnValueStoresNothing) {
    double_->setText("dbretdata", nullptr);  // beyond dbnumrets DB-Library gives no data
    const Outcome outcome = RetData(3, "value", "name");
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(StringVariable(Variable("value")), "") << "nothing stored";
    EXPECT_EQ(outcome.integerArg(4), 0) << "the server type is not written";
}

TEST_F(RetDataTest, LongValueIntoAlphaFieldKeepsItsFirst80Characters) {
    const std::string long300(300, 'x');
    double_->setText("dbretdata", long300.c_str());
    double_->setResult("dbretlen", 300);
    EXPECT_EQ(RetData(1, "[People]Name", "").number, 1);
    const auto& slots = Field("Name").slots;
    EXPECT_EQ(slots[abi::hb::Alpha], 80) << "the alpha field holds 80 characters";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&slots[abi::hb::Alpha + 1]), 80), std::string(80, 'x'));
}

TEST_F(RetDataTest, UnknownTargetShows1060) {
    EXPECT_EQ(RetData(1, "value", "nowhere").number, 0);
    EXPECT_TRUE(AlertShown(1060)) << "a name target that does not exist";
    EXPECT_EQ(StringVariable(Variable("value")), "") << "nothing is stored when a target is missing";
}

}  // namespace
}  // namespace kivo::commandstest
