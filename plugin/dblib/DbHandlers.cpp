// ErrorHandler and MessageHandler, step by step.
#include "plugin/dblib/DbHandlers.h"

#include <algorithm>
#include <array>

#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/HostMethodCall.h"
#include "plugin/host/CharacterConversion.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/TraceHooks.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {

constexpr std::size_t kMaxHandlerText = 255;

bool IsPluginMessageNumber(int number) { return number >= kFirstPluginMessage && number <= kLastPluginMessage; }

// Cut to 255 characters, every double quote replaced by a single quote.
std::string PrepareText(std::string text) {
    if (text.size() > kMaxHandlerText) text.resize(kMaxHandlerText);
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// Item severity of list 13265 for 0..12, else the severity as a number.
std::string SeverityName(int severity) {
    if (severity >= 0 && severity <= kMaxSeverityName)
        return tb::GetIndString(kStrSeverityNames, static_cast<std::int16_t>(severity));
    return std::to_string(severity);
}

// The text of an error number: the plug-in's own list for 1001..1073,
// otherwise DB-Library's text in host characters.
std::string ErrorText(const PluginContext& context, int dberr) {
    if (IsPluginMessageNumber(dberr))
        return tb::GetIndString(kStrPluginMessages, static_cast<std::int16_t>(dberr - 1000));
    const DbFunctionTable* db = context.db;
    const char* text = db != nullptr && db->dberrstr != nullptr ? db->dberrstr(dberr) : nullptr;
    std::string converted = text ? text : "";
    ServerToHostText(converted);
    return converted;
}

}  // namespace

int HandleClientError(PluginContext& context, DBPROCESS* dbproc, int severity, int dberr, int oserr) {
    if (dberr == kErrSilentInternal || dberr == kErrSilentGeneral ||                             // 1
        (dberr == kErrTwoByteScriptOnly && context.twoByteScript))
        return INT_CANCEL;
    const tb::Handle connection = FindConnectionByDbproc(context, dbproc);                       // 2
    const std::string rawText = ErrorText(context, dberr);                                       // 4
    TraceError(context, connection, severity, dberr, oserr, rawText);                            // 3
    const std::string text = PrepareText(rawText);                                               // 4, 5
    int result = INT_CANCEL;
    if (context.errorHandlerMethod.isSet()) {                                                    // 6, 7
        const std::array<MethodArgument, 5> arguments = {dberr, severity, oserr, text,
                                                         static_cast<std::int32_t>(connection)};
        result = CallHandlerMethod(context, context.errorHandlerMethod, arguments);
    } else {                                                                                     // 8
        tb::ParamText(std::to_string(dberr), SeverityName(severity), std::to_string(oserr), text);
        CentreAlert(kAlertDbError);
        tb::Alert(kAlertDbError);
    }
    return result == 0 ? INT_CANCEL : result;                                                    // 9
}

int HandleServerMessage(PluginContext& context, DBPROCESS* dbproc, int msgno, int msgstate, int severity,
                        std::string text) {
    if (msgno == kMsgSilentInternal || msgno == kMsgSilentNotFound ||                            // 1
        (msgno == kMsgTwoByteScriptOnly && context.twoByteScript))
        return 0;
    ServerToHostText(text);                                                                      // 2
    TraceMessage(context, FindConnectionByDbproc(context, dbproc), msgno, msgstate, severity, text);  // 3
    text = PrepareText(std::move(text));                                                         // 4
    if (context.messageHandlerMethod.isSet()) {                                                  // 5, 6
        const std::array<MethodArgument, 4> arguments = {msgno, msgstate, severity, text};
        CallHandlerMethod(context, context.messageHandlerMethod, arguments);
    } else if (severity > kMaxQuietSeverity) {                                                   // 7
        tb::ParamText(std::to_string(msgno), SeverityName(severity), text, "");
        CentreAlert(kAlertServerMessage);
        tb::Alert(kAlertServerMessage);
    }
    return 0;                                                                                    // 8
}

int ErrorHandler(DBPROCESS* dbproc, int severity, int dberr, int oserr, char*, char*) {
    return HandleClientError(CurrentContext(), dbproc, severity, dberr, oserr);
}

int MessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext, char*, char*, int) {
    return HandleServerMessage(CurrentContext(), dbproc, msgno, msgstate, severity, msgtext ? msgtext : "");
}

}  // namespace kivo
