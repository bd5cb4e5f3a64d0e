// Fixture of the query-path unit tests: the fake host of the host-bridge
// tests (one table, variables and arrays), dbdouble as the client library,
// an empty registry with one open connection, and a way to run a command
// through dispatch with its arguments laid out as the host lays them out.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "host_fake_host.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/Dispatch.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "toolbox/Alerts.h"

namespace kivo::querytest {

using testsupport::DbDouble;

// One command argument as the host stores it.
struct Handle { tb::Handle value; };
struct Integer { std::int16_t value; };
struct Long { std::int32_t value; };
struct Str { std::string value; };
struct Text { std::string value; };
using Argument = std::variant<Handle, Integer, Long, Str, Text>;

// The texts handed to dbcmd in a call log, in order.
inline std::vector<std::string> SentTexts(const std::string& calls) {
    std::vector<std::string> texts;
    const std::string marker = "dbcmd(dbproc#";
    for (std::size_t at = calls.find(marker); at != std::string::npos; at = calls.find(marker, at + 1)) {
        const std::size_t open = calls.find('"', at);
        const std::size_t close = calls.find("\")\n", open);
        texts.push_back(calls.substr(open + 1, close - open - 1));
    }
    return texts;
}

class QueryTest : public testhost::HostBridgeTest {
protected:
    void SetUp() override {
        HostBridgeTest::SetUp();
        double_ = &DbDouble::Get();
        ASSERT_NE(double_->library, nullptr) << "dbdouble is not loaded";
        double_->reset();
        setData_ = reinterpret_cast<decltype(setData_)>(::dlsym(double_->library, "dbdouble_set_data"));
        ResolveDbFunctions(table, double_->library, [](void* library, const char* name) { return ::dlsym(library, name); });
        context.db = &table;
        context.variablePrefix1 = "<>";  // names of these tests never start with a prefix
        context.variablePrefix2 = "<<";
        context.state = PluginState::LibraryLoaded;
        context.connectionRegistry = NewConnectionRegistry();
        login = NewLogin();
        connection = OpenFakeConnection();
        dbproc = RecordLock<ProcRecord>(connection)->dbproc;
        double_->reset();  // the log starts after the fixture's own calls
    }
    void TearDown() override {
        tb::testing::FailNthAllocation(0);
        tb::DisposeHandle(context.connectionRegistry);
        HostBridgeTest::TearDown();
    }

    tb::Handle NewLogin() {
        const tb::Handle h = NewRecordBlock<LoginRecord>();
        RecordLock<LoginRecord> record(h);
        record->signature = kLoginSignature;
        record->login = table.dblogin();
        return h;
    }
    tb::Handle OpenFakeConnection() {
        const tb::Handle h = NewRecordBlock<ProcRecord>();
        {
            RecordLock<ProcRecord> record(h);
            record->signature = kProcSignature;
            record->dbproc = table.dbopen(nullptr, nullptr);
        }
        EXPECT_TRUE(RegisterConnection(context, h, login)) << "cannot register the fixture's connection";
        return h;
    }

    // Runs `selector` through dispatch; returns the 32-bit result slot.
    std::int32_t Run(int selector, const std::vector<Argument>& arguments, std::int32_t initial = 0x7EADBEEF) {
        std::deque<std::vector<std::uint8_t>> storage;
        std::vector<void*> block;
        for (const Argument& argument : arguments) block.push_back(Store(argument, storage));
        block.resize(std::max<std::size_t>(block.size() + 1, abi::kCopiedArgPointers), nullptr);
        ArgumentPointers args{};
        std::copy_n(block.begin(), args.size(), args.begin());
        resultString.fill(0);
        abi::ResultSlot slot{};
        slot.number = initial;
        tb::testing::FailNthAllocation(failNthAllocation);
        failNthAllocation = 0;
        if (FindCommand(selector)->result == ResultKind::String) slot.string = resultString.data();
        DispatchCommand(context, selector, args, block.data(), &slot);
        return FindCommand(selector)->result == ResultKind::String ? 0 : slot.number;
    }
    std::string ResultString() const {
        return std::string(reinterpret_cast<const char*>(resultString.data() + 1), resultString[0]);
    }

    void SetColumn(int column, const void* bytes, int length) { setData_(column, bytes, length); }
    void SetLongColumn(int column, std::int32_t value) { SetColumn(column, &value, sizeof value); }
    std::string Calls() const { return double_->calls(); }
    int CallCount(const char* name) const { return double_->callCount(name); }

    DbFunctionTable table;
    DbDouble* double_ = nullptr;
    tb::Handle login = tb::kNullHandle;
    tb::Handle connection = tb::kNullHandle;
    DBPROCESS* dbproc = nullptr;
    std::array<std::uint8_t, 256> resultString{};
    int failNthAllocation = 0;  // applied to the next Run, after its arguments exist

    // The text of every dbcmd call, in order.
    std::vector<std::string> Statements() const {
        std::vector<std::string> statements;
        const std::string calls = Calls();
        std::size_t start = 0;
        while ((start = calls.find("dbcmd(", start)) != std::string::npos) {
            const std::size_t open = calls.find('"', start);
            const std::size_t close = calls.find(")\n", open);
            statements.push_back(calls.substr(open + 1, close - open - 2));
            start = close;
        }
        return statements;
    }

    // One argument's storage of `size` bytes, appended to `storage`, with the
    // argument written as the host writes it.
    static void* Store(const Argument& argument, std::deque<std::vector<std::uint8_t>>& storage,
                       std::size_t size = 256) {
        std::vector<std::uint8_t>& bytes = storage.emplace_back(size, 0);
        if (const auto* h = std::get_if<Handle>(&argument)) abi::Put32(bytes.data(), h->value);
        if (const auto* i = std::get_if<Integer>(&argument)) abi::Put16(bytes.data(), i->value);
        if (const auto* l = std::get_if<Long>(&argument)) abi::Put32(bytes.data(), l->value);
        if (const auto* s = std::get_if<Str>(&argument)) {
            bytes[0] = static_cast<std::uint8_t>(s->value.size());
            std::memcpy(bytes.data() + 1, s->value.data(), s->value.size());
        }
        if (const auto* t = std::get_if<Text>(&argument)) {
            abi::Put16(bytes.data() + abi::kTextBlockLength, static_cast<std::int32_t>(t->value.size()));
            abi::Put32(bytes.data() + abi::kTextBlockHandle, tb::NewHandleFromBytes(t->value.data(), t->value.size()));
        }
        return bytes.data();
    }

private:
    void (*setData_)(int, const void*, int) = nullptr;
};

}  // namespace kivo::querytest
