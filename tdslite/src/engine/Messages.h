// The server messages the engine reports to clients: one table of Sybase
// numbers, severities and texts, and the SqlError that carries one of them
// from deep inside a statement to the statement boundary.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Engine.h"

namespace tdslite::engine {

enum class Msg : std::int32_t {
    Syntax = 102,
    SyntaxKeyword = 156,
    VariableRedeclared = 134,
    VariableUndeclared = 137,
    MixedAssignment = 141,
    UnknownFunction = 195,
    InvalidColumn = 207,
    UnknownObject = 208,
    AmbiguousColumn = 209,
    InsertMismatch = 213,
    Overflow = 220,
    IllegalOuterJoin = 301,
    ExplicitOverflow = 247,
    NotAllowedInTran = 226,
    NullNotAllowed = 233,
    ImplicitConversionNotAllowed = 257,
    DateAddOverflow = 517,
    Conversion = 249,
    ImplicitConversion = 241,
    ParamMissing = 201,
    CursorExists = 552,
    CursorNotFound = 557,
    CursorNotOpen = 558,
    CursorAlreadyOpen = 559,
    FetchIntoMismatch = 562,
    IdentityInsertOff = 584,
    BadIdentityType = 2749,
    BadPrecision = 2756,
    IdentityUpdate = 7744,
    UnknownDatabase = 911,
    BadRequest = 4016,
    Deadlock = 1205,
    LockWaitTimeout = 12205,
    DatabaseExists = 1801,
    IndexExists = 1913,
    DuplicateKey = 2601,
    DuplicateColumn = 2705,
    ObjectExists = 2714,
    UnknownType = 2715,
    UnknownProcedure = 2812,
    ArithmeticOverflow = 3606,
    DivideByZero = 3607,
    CannotDrop = 3701,
    CommitWithoutBegin = 3902,
    RollbackWithoutBegin = 3903,
    AlterNotNull = 4901,
    DatabaseChanged = 5701,
    NoSuchSavepoint = 6401,
    SaveOutsideTran = 628,
    BadTextPointer = 7123,
    NotAParameter = 8145,
    UnknownXact = 8501,
    XactDecided = 8502,
    EngineFailure = 20500,
};

// Severity, text with %s/%d place holders filled in order, and whether the
// error ends the whole batch (Sybase resolves names when it compiles a batch,
// so those errors stop everything after them).
struct MsgInfo {
    Msg number;
    std::uint8_t severity;
    bool abortsBatch;
    std::string_view text;
};

const MsgInfo& msgInfo(Msg number);

// Builds a Message from the table, filling the place holders with args.
Message makeMessage(Msg number, std::initializer_list<std::string_view> args = {});

// Thrown inside statement execution; caught where a statement ends and
// turned into a message and a DONE with the error bit.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(Message m, bool aborts = false)
        : std::runtime_error(m.text), message(std::move(m)), abortsBatch(aborts) {}
    SqlError(Msg number, std::initializer_list<std::string_view> args = {})
        : SqlError(makeMessage(number, args), msgInfo(number).abortsBatch) {}
    Message message;
    bool abortsBatch;
};

}  // namespace tdslite::engine
