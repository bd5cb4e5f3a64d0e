// Fixture of the command tests for two-phase commit, hexadecimal texts,
// browse mode, text and image, remote procedures and client configuration:
// the query-path fixture (fake host, dbdouble, one open connection) plus a
// runner that keeps every argument's storage, so out arguments and text
// results can be read after the command, and helpers that make host data.
#pragma once

#include <cstring>
#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "query_test_support.h"

namespace kivo::commandstest {

using querytest::Argument;
using querytest::Handle;
using querytest::Integer;
using querytest::Long;
using querytest::Str;
using querytest::Text;

// What a command left behind.
struct Outcome {
    std::int32_t number = 0;                      // N, B and C results
    std::string string;                           // S results
    std::string text;                             // T results
    std::deque<std::vector<std::uint8_t>> args;   // each argument's storage, in order

    std::string stringArg(std::size_t index) const {
        return std::string(reinterpret_cast<const char*>(args[index].data() + 1), args[index][0]);
    }
    std::int32_t longArg(std::size_t index) const { return abi::Get32(args[index].data()); }
    std::int16_t integerArg(std::size_t index) const { return abi::Get16(args[index].data()); }
};

inline constexpr std::int32_t kUntouched = 0x7EADBEEF;

class CommandsTest : public querytest::QueryTest {
protected:
    // Runs `selector` through dispatch with every argument kept.
    Outcome Call(int selector, const std::vector<Argument>& arguments) {
        Outcome outcome;
        std::vector<void*> block;
        for (const Argument& argument : arguments) block.push_back(Store(argument, outcome.args, abi::kHostValueSize));
        block.resize(std::max<std::size_t>(block.size() + 1, abi::kCopiedArgPointers), nullptr);
        ArgumentPointers pointers{};
        std::copy_n(block.begin(), pointers.size(), pointers.begin());
        std::array<std::uint8_t, 256> string{};
        std::array<std::uint8_t, abi::kTextBlockSize> text{};
        abi::ResultSlot slot{};
        slot.number = kUntouched;
        const ResultKind kind = FindCommand(selector)->result;
        if (kind == ResultKind::String) slot.string = string.data();
        if (kind == ResultKind::Text) slot.text = text.data();
        DispatchCommand(context, selector, pointers, block.data(), &slot);
        if (kind == ResultKind::String) outcome.string.assign(reinterpret_cast<const char*>(string.data() + 1), string[0]);
        if (kind == ResultKind::Text) outcome.text = TextOf(text.data());
        if (kind != ResultKind::String && kind != ResultKind::Text) outcome.number = slot.number;
        return outcome;
    }

    // dbdouble's call log with every connection written "dbproc" (their
    // numbers grow from test to test).
    std::string Log() const { return std::regex_replace(Calls(), std::regex("dbproc#[0-9]+"), "dbproc"); }

    // A handle that names no record: every check on it fails.
    static constexpr tb::Handle kStaleHandle = 0x00FF00FF;

    ProcRecord& Record() { return *reinterpret_cast<ProcRecord*>(tb::HandleAddress(connection)); }

    static HostValue DataValue(abi::ValueKind kind, const std::vector<std::uint8_t>& bytes) {
        HostValue value = testhost::MakeValue(kind);
        abi::Put32(value.data() + abi::hv::PictureSize, static_cast<std::int32_t>(bytes.size()));
        abi::Put32(value.data() + abi::hv::DataHandle, tb::NewHandleFromBytes(bytes.data(), bytes.size()));
        return value;
    }
    static HostValue StringArray(std::int16_t elementSize) {
        std::vector<std::uint8_t> data(abi::kStringArrayHeader + static_cast<std::size_t>(elementSize), 0);
        abi::Put16(data.data(), elementSize);
        return testhost::ArrayValue(abi::ValueKind::StringArray, 0, data);
    }
    std::vector<std::string> StringElements(const std::string& name) {
        const std::vector<std::uint8_t> data = testhost::ArrayData(Variable(name));
        const std::size_t size = static_cast<std::size_t>(abi::Get16(data.data()));
        std::vector<std::string> elements;
        const std::int32_t count = testhost::ArrayCount(Variable(name));
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::uint8_t* element = data.data() + abi::kStringArrayHeader + static_cast<std::size_t>(i) * size;
            elements.emplace_back(reinterpret_cast<const char*>(element + 1), element[0]);
        }
        return elements;
    }

private:
    static std::string TextOf(const std::uint8_t* block) {
        const tb::Handle handle = abi::GetU32(block + abi::kTextBlockHandle);
        const std::int16_t length = abi::Get16(block + abi::kTextBlockLength);
        std::string text;
        if (tb::IsValidHandle(handle) && length > 0) {
            tb::HandleLock lock(handle);
            text.assign(reinterpret_cast<const char*>(lock.data()), static_cast<std::size_t>(length));
        }
        tb::DisposeHandle(handle);
        return text;
    }
};

}  // namespace kivo::commandstest
