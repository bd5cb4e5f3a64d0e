// What the login dialog remembers between runs: the last server and, on
// request, the user name (texts of the settings file) and the password
// (the platform's protected storage, never a file). A readable password
// that older settings files hold is read once and removed at the next save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kivo {

struct PluginContext;

// Text resources of the settings file.
inline constexpr std::int16_t kSettingLastServer = 13260;
inline constexpr std::int16_t kSettingUserName = 13261;
inline constexpr std::int16_t kSettingReadablePassword = 13262;  // files written before; read, then removed

// What the settings file holds; every member empty when it cannot be opened.
struct RememberedLogin {
    bool settingsOpen = false;
    std::string server;                     // empty when absent
    std::optional<std::string> user;        // nullopt when absent
    std::optional<std::string> readablePassword;
};

// Reads the remembered texts (opens and closes the settings file).
RememberedLogin ReadRememberedLogin(PluginContext& context);

// The remembered password of `user` on `server`: from the protected storage,
// or else the settings file's readable one. Empty when there is none.
std::string RememberedPassword(const RememberedLogin& remembered, const std::string& server,
                               const std::string& user);

// What a confirmed login dialog saves.
struct ConfirmedLogin {
    std::string server;
    std::string user;
    std::string password;
    bool rememberUser = false;
    bool rememberPassword = false;
};

// Saves at confirmation: the server always; the user name when asked, else
// removes it; removes the readable password; stores the password in the
// protected storage when asked, else removes it from there (and the one of
// the pair remembered before, when that was another). Nothing without a
// settings file. False when the password was to be remembered and no secret
// store took it.
bool SaveRememberedLogin(PluginContext& context, const RememberedLogin& before, const ConfirmedLogin& login);

}  // namespace kivo
