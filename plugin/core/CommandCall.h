// CommandCall: one command in progress, as every handler sees it: typed
// access to its arguments by shape, its result slot, the context, its row of
// the command table and the connection that validation found.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandTable.h"
#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// The first ten argument pointers, copied by the entry point.
using ArgumentPointers = std::array<void*, abi::kCopiedArgPointers>;

class CommandCall {
public:
    // `block` is the host's whole argument block (may be null); `result` its result slot.
    CommandCall(PluginContext& context, const CommandSpec& command, const ArgumentPointers& args,
                void* const* block, void* result);

    PluginContext& context() const { return context_; }
    const CommandSpec& command() const { return command_; }
    int selector() const { return command_.selector; }

    // ---- arguments, by position from 0; a missing pointer reads as 0 or empty
    void* argPointer(int index) const;
    tb::Handle handleArg(int index) const;                 // H
    std::int32_t longArg(int index) const;                 // L
    std::int16_t integerArg(int index) const;              // I
    bool flagArg(int index) const;                         // F
    std::string_view stringArg(int index) const;           // S and O: the characters
    std::uint8_t* stringStorage(int index) const;          // S and O: the host's 256-byte storage
    std::uint8_t* textBlockArg(int index) const;           // T: the 6-byte TextBlock
    std::int16_t textLength(int index) const;
    tb::Handle textHandle(int index) const;
    std::uint8_t* arrayArg(int index) const;               // A: the array's HostValue
    void setLongArg(int index, std::int32_t value) const;  // out L
    void setIntegerArg(int index, std::int16_t value) const;  // out I
    // Host object names from argument `first` on, read from the whole block:
    // up to 22, stopping at a null pointer or an empty name (command 62).
    std::vector<std::string_view> objectNamesFrom(int first) const;

    // ---- the result slot (writes are ignored when the host gave none)
    bool hasResultSlot() const { return result_ != nullptr; }
    void setNumber(std::int32_t value) const;  // N and C
    void setFlag(bool value) const;            // B: 0 or 1
    std::int32_t number() const;               // the slot's current 32-bit value
    void setFailureValue() const;              // the table's failure value, for numeric results
    void setString(std::string_view text) const;  // S: at most 255 characters
    std::uint8_t* resultString() const;        // S: the 256-byte buffer, or null
    std::uint8_t* resultText() const;          // T: the TextBlock, or null

    // ---- what validation found
    DBPROCESS* dbproc() const { return dbproc_; }
    void setDbproc(DBPROCESS* dbproc) { dbproc_ = dbproc; }

private:
    PluginContext& context_;
    const CommandSpec& command_;
    ArgumentPointers args_;
    void* const* block_;
    abi::ResultSlot* result_;
    DBPROCESS* dbproc_ = nullptr;
};

}  // namespace kivo
