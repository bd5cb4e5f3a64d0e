// The built-in procedures: sp_Get1IndexQX, sp_GetTypeQX, sp_who, sp_help and
// the commit service's procedures for two-phase commit. Each is one row of a
// table: name, parameters (name, type, required) and handler.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/SqlTypes.h"

namespace tdslite::engine {

class SessionImpl;
struct ExecContext;

struct BuiltinParam {
    std::string_view name;   // with its '@'
    BaseType type;
    std::int32_t length;
    bool required;
};

struct BuiltinCall {
    SessionImpl& session;
    ExecContext& ctx;
    std::vector<SqlValue> args;  // in parameter order, converted to the parameter types
};

// Returns the procedure's return status; result sets go through the session.
using BuiltinHandler = std::int32_t (*)(BuiltinCall& call);

inline constexpr std::size_t kMaxBuiltinParams = 6;

struct Builtin {
    std::string_view name;
    std::array<BuiltinParam, kMaxBuiltinParams> params;
    std::size_t paramCount;
    BuiltinHandler handler;
};

// The built-in procedure of that name (case-insensitive), or null; the
// catalog procedures (CatalogProcedures.h) included.
const Builtin* findBuiltin(std::string_view name);

}  // namespace tdslite::engine
