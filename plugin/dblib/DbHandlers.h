// The error and message handlers DB-Library calls back, which also carry the
// plug-in's own numbered messages. Each traces the event, then runs the host
// method named by command 1 or 2, or shows alert 13267 or 13268.
#pragma once

#include <string>

#include "plugin/dblib/DbTypes.h"

namespace kivo {

struct PluginContext;

// DB-Library errors that never reach the trace, a method or an alert.
inline constexpr int kErrSilentGeneral = 20018;   // "check messages from the server"
inline constexpr int kErrSilentInternal = 20133;
inline constexpr int kErrTwoByteScriptOnly = 2401;
// Server messages that never reach the trace, a method or an alert.
inline constexpr int kMsgSilentNotFound = 2812;
inline constexpr int kMsgSilentInternal = 20133;
inline constexpr int kMsgTwoByteScriptOnly = 2401;
// Messages of this severity or below are not shown when no method is set.
inline constexpr int kMaxQuietSeverity = 1;

// The callbacks installed with dberrhandle and dbmsghandle (on CurrentContext()).
int ErrorHandler(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr, char* oserrstr);
int MessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext, char* srvname,
                   char* procname, int line);

// The same work on a given context. HandleClientError returns what
// DB-Library is told to do (INT_CANCEL unless the method answers otherwise);
// HandleServerMessage returns 0.
int HandleClientError(PluginContext& context, DBPROCESS* dbproc, int severity, int dberr, int oserr);
int HandleServerMessage(PluginContext& context, DBPROCESS* dbproc, int msgno, int msgstate, int severity,
                        std::string text);

}  // namespace kivo
