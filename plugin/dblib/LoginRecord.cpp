// NewLoginRecord, in the documented steps: record, dblogin, server name,
// user and password, character set from the locales file, signature.
#include "plugin/dblib/LoginRecord.h"

#include <cstring>
#include <vector>

#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/DbFunctionTable.h"
#include "plugin/dblib/LocaleCharset.h"
#include "plugin/dblib/QueryMessages.h"

namespace kivo {

namespace {

constexpr std::int16_t kLocaleCharsetOn = 1;

void StoreServerName(PluginContext& context, LoginRecord& record, std::string_view server) {
    if (server.size() > kMaxServerNameLength) {
        ReportPluginMessage(context, query::kMsgServerNameTooLong, kSeverityError);
        server = server.substr(0, kMaxServerNameLength);
    }
    record.server[0] = static_cast<std::uint8_t>(server.size());
    std::memcpy(record.server + 1, server.data(), server.size());
    record.server[1 + server.size()] = 0;
}

}  // namespace

tb::Handle NewLoginRecord(PluginContext& context, std::string_view user, std::string_view password,
                          std::string_view server) {
    tb::OwnedHandle handle(NewRecordBlock<LoginRecord>());                        // 1
    if (!handle) return tb::kNullHandle;
    RecordLock<LoginRecord> record(handle.get());
    const DbFunctionTable& db = *context.db;
    record->login = db.dblogin();                                                 // 2
    StoreServerName(context, *record, server);                                    // 3
    const std::string userText(user), passwordText(password);
    if (record->login != nullptr) {
        db.dbsetlname(record->login, userText.c_str(), DBSETUSER);                // 4
        db.dbsetlname(record->login, passwordText.c_str(), DBSETPWD);
        if (context.options.localeCharsetMode == kLocaleCharsetOn) {             // 5
            if (const auto charset = LocaleCharset()) db.dbsetlname(record->login, charset->c_str(), DBSETCHARSET);
        }
    }
    record->signature = kLoginSignature;                                          // 6
    context.loginRecords.push_back(handle.get());
    return handle.release();
}

void ReleaseLoginRecord(PluginContext& context, tb::Handle login) {
    std::erase(context.loginRecords, login);
    if (ReadSignature(login) != kLoginSignature) return;
    {
        RecordLock<LoginRecord> record(login);
        if (record && record->login != nullptr && context.db != nullptr && context.db->dbloginfree != nullptr)
            context.db->dbloginfree(record->login);
        if (record) record->signature = kClosedSignature;
    }
    tb::DisposeHandle(login);
}

void ReleaseAllLoginRecords(PluginContext& context) {
    while (!context.loginRecords.empty()) ReleaseLoginRecord(context, context.loginRecords.back());
}

std::string LoginServerName(tb::Handle login) {
    RecordLock<LoginRecord> record(login);
    if (!record) return {};
    return std::string(reinterpret_cast<const char*>(record->server + 1), record->server[0]);
}

}  // namespace kivo
