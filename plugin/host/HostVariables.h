// Host variables by name: the variable services with prefix routing, a
// variable read into a block of its own (and written back through it), the
// variable's kind and the transfer type of any named target.
#pragma once

#include <cstdint>
#include <string_view>

#include "plugin/host/CallHost.h"
#include "plugin/host/HostValue.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// HostGetVariable / HostSetVariable on `block` (name at 10, HostValue
// reference at 266). A name that starts with VariablePrefix1 (else
// VariablePrefix2) goes to the prefixed service without the prefix; the
// block has the full name again afterwards. An empty prefix matches all.
void GetVariable(const PluginContext& context, HostBlock& block);
void SetVariable(const PluginContext& context, HostBlock& block);

// One host variable read into a fresh block and a local HostValue. A
// variable that does not exist reads as kind 5 (undefined).
class VariableAccess {
public:
    VariableAccess(const PluginContext& context, std::string_view name);
    VariableAccess(const VariableAccess&) = delete;
    VariableAccess& operator=(const VariableAccess&) = delete;

    bool exists() const { return exists_; }
    std::int8_t kind() const { return value_.kind(); }
    HostValue& value() { return value_; }
    HostBlock& block() { return block_; }
    void setReplace(bool replace) { block_.bytes[abi::hb::Replace] = replace ? 1 : 0; }

    // SetVariable with the value read (possibly changed); true when stored.
    bool writeBack();
    // SetVariable with `source` in place of the value read; true when stored.
    bool writeFrom(HostValue& source);

private:
    const PluginContext& context_;
    HostBlock block_;
    HostValue value_;
    tb::ScopedRef valueRef_;
    bool exists_ = false;
};

// The variable's kind, or 5 when the look-up fails.
std::int8_t GetVariableKind(const PluginContext& context, std::string_view name);

// The host field type in which a value for the named field or variable
// must be prepared; -1 when there is no such target or it takes no value.
std::int16_t GetTransferType(const PluginContext& context, std::string_view name);

// Sets the host's long-integer variable "OK".
void SetOK(const PluginContext& context, std::int32_t value);

}  // namespace kivo
