// Handle validation against signatures and the connection registry.
#include "plugin/core/HandleChecks.h"

#include "kivo/HostAbi.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/link/QueryDocument.h"

namespace kivo {

namespace {

bool Fail(PluginContext& context, bool report, int message) {
    if (report) ReportPluginMessage(context, message, kSeverityError);
    return false;
}

}  // namespace

DBPROCESS* CheckConnection(PluginContext& context, tb::Handle handle, bool report) {
    {
        const RecordLock<ProcRecord> record(handle);  // one lock for the signature and the record
        if (record && record->signature == kProcSignature && IsRegisteredConnection(context, handle) &&
            record->dbproc != nullptr)
            return record->dbproc;
    }
    Fail(context, report, kMsgBadConnectionHandle);
    return nullptr;
}

bool CheckLogin(PluginContext& context, tb::Handle handle, bool report) {
    if (ReadSignature(handle) == kLoginSignature && tb::GetHandleSize(handle) >= sizeof(LoginRecord))
        return true;
    return Fail(context, report, kMsgBadLoginHandle);
}

bool CheckLink(PluginContext& context, tb::Handle handle) {
    if (ReadSignature(handle) == kLinkSignature) return true;
    return Fail(context, true, kMsgBadLinkHandle);
}

bool CheckHandleNotEmpty(PluginContext& context, tb::Handle handle) {
    if (handle != tb::kNullHandle && tb::IsValidHandle(handle)) return true;
    return Fail(context, true, kMsgEmptyHandle);
}

bool CheckQueryDocument(PluginContext& context, tb::Handle handle) {
    if (IsQueryDocument(handle)) return true;
    return Fail(context, true, kMsgEmptyHandle);
}

bool CheckTextBlock(PluginContext& context, const std::uint8_t* textBlock) {
    if (textBlock != nullptr && abi::GetU32(textBlock + abi::kTextBlockHandle) != tb::kNullHandle) return true;
    return Fail(context, true, kMsgEmptyHandle);
}

}  // namespace kivo
