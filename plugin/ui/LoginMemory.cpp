// Reading and saving the login dialog's remembered values.
#include "plugin/ui/LoginMemory.h"

#include "plugin/ui/SettingsFile.h"
#include "toolbox/Secrets.h"

namespace kivo {

RememberedLogin ReadRememberedLogin(PluginContext& context) {
    RememberedLogin remembered;
    SettingsFile settings(context);
    if (!settings.isOpen()) return remembered;
    remembered.settingsOpen = true;
    remembered.server = SettingText(kSettingLastServer).value_or(std::string());
    remembered.user = SettingText(kSettingUserName);
    remembered.readablePassword = SettingText(kSettingReadablePassword);
    return remembered;
}

std::string RememberedPassword(const RememberedLogin& remembered, const std::string& server,
                               const std::string& user) {
    if (!remembered.settingsOpen || !remembered.user) return {};
    tb::SecretLookup stored = tb::LookUpPassword(server, user);
    if (stored.result == tb::SecretResult::Done) return std::move(stored.password);
    return remembered.readablePassword.value_or(std::string());
}

bool SaveRememberedLogin(PluginContext& context, const RememberedLogin& before, const ConfirmedLogin& login) {
    SettingsFile settings(context);
    if (!settings.isOpen()) return true;  // nothing is remembered, and nothing needs saying
    SaveSettingText(kSettingLastServer, login.server);
    if (login.rememberUser) SaveSettingText(kSettingUserName, login.user);
    else RemoveSettingText(kSettingUserName);
    RemoveSettingText(kSettingReadablePassword);
    bool kept = true;
    if (login.rememberPassword) kept = tb::StorePassword(login.server, login.user, login.password) == tb::SecretResult::Done;
    else tb::RemovePassword(login.server, login.user);
    // A password remembered for another pair would never be offered again: remove it.
    if (before.user && (before.server != login.server || *before.user != login.user))
        tb::RemovePassword(before.server, *before.user);
    settings.Write();
    return kept;
}

}  // namespace kivo
