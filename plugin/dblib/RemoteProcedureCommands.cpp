// Remote procedure calls in the documented steps: every parameter travels as
// character data from a value buffer the connection keeps until dbrpcsend;
// a return value and its name are converted into their targets' types.
#include "plugin/dblib/RemoteProcedureCommands.h"

#include <cstring>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/dblib/RemoteProcedure.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/host/HostData.h"
#include "plugin/host/ValueConversion.h"

namespace kivo {

namespace {

constexpr int kMaxReturnParameterLength = 255;
constexpr int kInputParameterLength = -1;
constexpr std::size_t kMaxValueLength = kParameterValueSize - 1;
constexpr std::int16_t kNoTransferType = -1;
constexpr std::int16_t kConvertedValueSpace = static_cast<std::int16_t>(kPayloadSize);
constexpr int kServerTypeArgument = 4;

const DbFunctionTable& Db(const CommandCall& call) { return *call.context().db; }

// A value buffer holding the named variable's value as server text.
void* NewValueBuffer(const CommandCall& call, std::string_view variable) {
    auto* buffer = static_cast<std::uint8_t*>(tb::NewPtr(kParameterValueSize));
    if (buffer == nullptr) return nullptr;
    std::string text = GetValueAsText(call.context(), variable, 0).substr(0, kMaxValueLength);
    HostToServerText(text);
    buffer[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
    return buffer;
}

// Converts DB-Library's value (server type, data, length) for `target` and
// stores it there; false when it could not be converted or stored.
bool StoreServerValue(CommandCall& call, int serverType, const BYTE* data, DBINT length, std::int16_t transferType,
                      std::string_view target) {
    HostValue prepared;
    if (!ConvertServerValue(call.context(), static_cast<std::int16_t>(serverType), data, length, transferType,
                            prepared.payload(), kConvertedValueSpace))
        return false;
    return StoreValue(call.context(), prepared, target);
}

}  // namespace

void NumRetsCommand(CommandCall& call) { call.setNumber(Db(call).dbnumrets(call.dbproc())); }

void RetStatusCommand(CommandCall& call) { call.setNumber(Db(call).dbretstatus(call.dbproc())); }

void HasRetStatCommand(CommandCall& call) { call.setFlag(Db(call).dbhasretstat(call.dbproc()) != DBFALSE); }

void RetDataCommand(CommandCall& call) {
    const DbFunctionTable& db = Db(call);
    DBPROCESS* dbproc = call.dbproc();
    const int number = call.integerArg(1);
    const std::string_view valueTarget = call.stringArg(2);
    const std::string_view nameTarget = call.stringArg(3);
    call.setNumber(0);
    const BYTE* data = db.dbretdata(dbproc, number);                                           // 2
    if (data == nullptr) return;
    const std::int16_t valueType = GetTransferType(call.context(), valueTarget);               // 3
    const std::int16_t nameType = nameTarget.empty() ? 0 : GetTransferType(call.context(), nameTarget);
    if (valueType == kNoTransferType || nameType == kNoTransferType) {
        ReportPluginMessage(call.context(), query::kMsgNoSuchHostObject, kSeverityError);
        return;
    }
    const int serverType = db.dbrettype(dbproc, number);                                       // 4
    call.setIntegerArg(kServerTypeArgument, static_cast<std::int16_t>(serverType));
    if (!StoreServerValue(call, serverType, data, db.dbretlen(dbproc, number), valueType, valueTarget)) return;  // 5
    if (!nameTarget.empty()) {                                                                 // 6
        const char* name = db.dbretname(dbproc, number);
        const std::string_view text = name != nullptr ? name : "";
        if (!StoreServerValue(call, SYBCHAR, reinterpret_cast<const BYTE*>(text.data()),
                              static_cast<DBINT>(text.size()), nameType, nameTarget))
            return;
    }
    call.setNumber(1);                                                                         // 7
}

// A call initialised before and never sent is dropped first: FreeTDS keeps
// it (and refuses a second dbrpcinit of the same name without a word) while
// its parameters point into the value buffers released below.
void RpcInitCommand(CommandCall& call) {
    if (Db(call).dbdead(call.dbproc()) == DBFALSE) Db(call).dbrpcinit(call.dbproc(), "", DBRPCRESET);
    {
        RecordLock<ProcRecord> proc(call.handleArg(0));
        if (proc) {
            ResetParameterValues(proc->returnValues);
            proc->returnValues = NewParameterValueList();
        }
    }
    const std::string name(call.stringArg(1));
    call.setNumber(Db(call).dbrpcinit(call.dbproc(), name.c_str(), call.integerArg(2)));
}

// A buffer the connection cannot keep is never handed to DB-Library: the
// command then reports message 1006 and gives FAIL.
void RpcParamCommand(CommandCall& call) {
    void* buffer = NewValueBuffer(call, call.stringArg(3));
    bool kept = false;
    if (buffer != nullptr) {
        RecordLock<ProcRecord> proc(call.handleArg(0));
        kept = proc && KeepParameterValue(proc->returnValues, buffer);
    }
    if (!kept) {
        tb::DisposePtr(buffer);
        ReportPluginMessage(call.context(), query::kMsgNoMemoryForRecord, kSeverityError);
        call.setNumber(FAIL);
        return;
    }
    auto* value = static_cast<BYTE*>(buffer);
    const std::string name(call.stringArg(1));
    const std::int16_t status = call.integerArg(2);
    call.setNumber(Db(call).dbrpcparam(call.dbproc(), name.c_str(), static_cast<BYTE>(status), SYBCHAR,
                                       status != 0 ? kMaxReturnParameterLength : kInputParameterLength, value[0],
                                       value + 1));
}

void RpcSendCommand(CommandCall& call) {
    call.setNumber(Db(call).dbrpcsend(call.dbproc()));
    RecordLock<ProcRecord> proc(call.handleArg(0));
    if (proc) ResetParameterValues(proc->returnValues);
}

}  // namespace kivo
