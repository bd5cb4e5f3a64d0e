// The message table and its formatting.
#include "engine/Messages.h"

#include <array>

namespace tdslite::engine {
namespace {

constexpr std::array kMessages{
    MsgInfo{Msg::Syntax, 15, true, "Incorrect syntax near '%s'."},
    MsgInfo{Msg::SyntaxKeyword, 15, true, "Incorrect syntax near the keyword '%s'."},
    MsgInfo{Msg::VariableRedeclared, 15, true, "The variable name '%s' has already been declared. Variable names must be unique within a query batch or stored procedure."},
    MsgInfo{Msg::VariableUndeclared, 15, true, "Must declare variable '%s'."},
    MsgInfo{Msg::MixedAssignment, 15, true, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
    MsgInfo{Msg::UnknownFunction, 15, true, "'%s' is not a recognized built-in function name."},
    MsgInfo{Msg::InvalidColumn, 16, true, "Invalid column name '%s'."},
    MsgInfo{Msg::UnknownObject, 16, true, "%s not found. Qualify it as owner.objectname, or check with sp_help that the object exists."},
    MsgInfo{Msg::AmbiguousColumn, 16, true, "Ambiguous column name %s"},
    MsgInfo{Msg::InsertMismatch, 16, false, "Insert error: column name or number of supplied values does not match table definition."},
    MsgInfo{Msg::IllegalOuterJoin, 16, false, "Query contains an illegal outer-join request."},
    MsgInfo{Msg::Overflow, 16, false, "Arithmetic overflow during implicit conversion of %s value '%s' to a %s field ."},
    MsgInfo{Msg::ExplicitOverflow, 16, false, "Arithmetic overflow during explicit conversion of %s value '%s' to a %s field ."},
    MsgInfo{Msg::NotAllowedInTran, 16, false, "%s command not allowed within multi-statement transaction."},
    MsgInfo{Msg::NullNotAllowed, 16, false, "The column %s in table %s does not allow null values."},
    MsgInfo{Msg::ImplicitConversionNotAllowed, 16, true, "Implicit conversion from datatype '%s' to '%s' is not allowed.  Use the CONVERT function to run this query."},
    MsgInfo{Msg::DateAddOverflow, 16, false, "Adding a value to a '%s' field caused overflow."},
    MsgInfo{Msg::Conversion, 16, false, "Syntax error during explicit conversion of %s value '%s' to a %s field."},
    MsgInfo{Msg::ImplicitConversion, 16, false, "Syntax error during implicit conversion of %s value '%s' to a %s field."},
    MsgInfo{Msg::ParamMissing, 16, false, "Procedure %s expects parameter %s, which was not supplied."},
    MsgInfo{Msg::IdentityInsertOff, 16, false, "Explicit value specified for identity field in table '%s' when IDENTITY_INSERT is set to OFF."},
    MsgInfo{Msg::BadIdentityType, 16, false, "The identity column '%s' must be of type numeric with a scale of 0, or an integer type, and must not allow null values."},
    MsgInfo{Msg::BadPrecision, 16, false, "The precision %s or the scale %s of a numeric or decimal type is out of range: precision runs from 1 to 38, and the scale from 0 to the precision."},
    MsgInfo{Msg::IdentityUpdate, 16, false, "Illegal attempt to update identity field '%s'."},
    MsgInfo{Msg::UnknownDatabase, 16, false, "Attempt to locate entry in sysdatabases for database '%s' by name failed - no entry found under that name. Make sure that name is entered properly."},
    MsgInfo{Msg::CursorExists, 16, false, "A cursor with the name '%s' already exists."},
    MsgInfo{Msg::CursorNotFound, 16, false, "The cursor '%s' could not be found."},
    MsgInfo{Msg::CursorNotOpen, 16, false, "Attempt to use cursor '%s' which is not open. Use the system stored procedure sp_cursorinfo for more information."},
    MsgInfo{Msg::CursorAlreadyOpen, 16, false, "Attempt to open cursor '%s' which is already open. The cursor must be closed before it can be reopened."},
    MsgInfo{Msg::FetchIntoMismatch, 16, false, "The number of parameters/variables in the FETCH INTO clause does not match the number of columns in cursor '%s' result set."},
    MsgInfo{Msg::BadRequest, 16, false, "The server could not read the request: %s."},
    MsgInfo{Msg::Deadlock, 13, true, "Your server command (family id #0, process id #%s) encountered a deadlock situation. Please re-run your command."},
    MsgInfo{Msg::LockWaitTimeout, 17, true, "Could not acquire a lock within the specified wait period. %s level wait period=%s seconds, spid=%s, lock type=exclusive table, dbid=%s, objid=0, pageno=0, rowno=0. Aborting the transaction."},
    MsgInfo{Msg::DatabaseExists, 16, false, "Database '%s' already exists."},
    MsgInfo{Msg::IndexExists, 16, false, "There is already an index on table '%s' named '%s'."},
    MsgInfo{Msg::DuplicateKey, 14, false, "Attempt to insert duplicate key row in object '%s' with unique index '%s'"},
    MsgInfo{Msg::DuplicateColumn, 16, false, "Column names in each table must be unique. Column name '%s' in table '%s' is given more than once."},
    MsgInfo{Msg::ObjectExists, 16, false, "There is already an object named '%s' in the database."},
    MsgInfo{Msg::UnknownType, 16, true, "Can't find type '%s'."},
    MsgInfo{Msg::UnknownProcedure, 16, true, "Stored procedure '%s' not found. Qualify it as owner.objectname, or check with sp_help that the object exists."},
    MsgInfo{Msg::ArithmeticOverflow, 16, true, "Arithmetic overflow occurred."},
    MsgInfo{Msg::DivideByZero, 16, true, "Divide by zero occurred."},
    MsgInfo{Msg::CannotDrop, 11, false, "Cannot drop the %s '%s', because it doesn't exist in the system catalogs."},
    MsgInfo{Msg::CommitWithoutBegin, 16, false, "The commit transaction request has no corresponding BEGIN TRANSACTION."},
    MsgInfo{Msg::RollbackWithoutBegin, 16, false, "The rollback transaction request has no corresponding BEGIN TRANSACTION."},
    MsgInfo{Msg::AlterNotNull, 16, false, "ALTER TABLE only allows columns to be added which can contain nulls. Column '%s' cannot be added to table '%s' because it does not allow nulls."},
    MsgInfo{Msg::DatabaseChanged, 10, false, "Changed database context to '%s'."},
    MsgInfo{Msg::NoSuchSavepoint, 16, false, "Cannot rollback %s - no transaction or savepoint of that name found."},
    MsgInfo{Msg::SaveOutsideTran, 16, false, "SAVE TRANSACTION can only be used within a transaction."},
    MsgInfo{Msg::BadTextPointer, 16, false, "Invalid text pointer value %s."},
    MsgInfo{Msg::NotAParameter, 16, false, "%s is not a parameter for procedure %s."},
    MsgInfo{Msg::UnknownXact, 16, false, "No distributed transaction with commit id %s."},
    MsgInfo{Msg::XactDecided, 16, false, "The distributed transaction with commit id %s has %s; it cannot be %s."},
    MsgInfo{Msg::EngineFailure, 16, false, "Server failure: %s"},
};

}  // namespace

const MsgInfo& msgInfo(Msg number)
{
    for (const MsgInfo& info : kMessages) {
        if (info.number == number) return info;
    }
    return kMessages.back();
}

Message makeMessage(Msg number, std::initializer_list<std::string_view> args)
{
    const MsgInfo& info = msgInfo(number);
    Message m;
    m.number = static_cast<std::int32_t>(number);
    m.severity = info.severity;
    auto arg = args.begin();
    std::string_view text = info.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (arg != args.end()) m.text += *arg++;
            ++i;
        } else {
            m.text += text[i];
        }
    }
    return m;
}

}  // namespace tdslite::engine
