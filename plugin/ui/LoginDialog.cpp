// The login dialog in its documented steps: the server menu, the dialog
// with the remembered values, the loop with the remember boxes' rules, and
// at OK the remembered values saved and the login record made.
#include "plugin/ui/LoginDialog.h"

#include <optional>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/ClientConfiguration.h"
#include "plugin/dblib/LoginRecord.h"
#include "plugin/host/HostVariables.h"
#include "plugin/ui/DialogToolkit.h"
#include "plugin/ui/LoginMemory.h"
#include "plugin/ui/ToolkitAlerts.h"
#include "toolbox/Alerts.h"
#include "toolbox/Menus.h"

namespace kivo {

namespace {

namespace items = login_items;

constexpr std::int16_t kNoServer = 0;
constexpr std::int16_t kBeepDuration = 1;

// The state of one run.
struct LoginState {
    tb::MenuHandle serverMenu = tb::kNullHandle;
    std::int16_t serverIndex = kNoServer;
    bool rememberUser = false;
    bool rememberPassword = false;
};

// Step 1: the server menu, filled anew on every run.
tb::MenuHandle LoadServerMenu(PluginContext& context) {
    const tb::MenuHandle menu = tb::GetMenu(kServerMenu);
    if (menu == tb::kNullHandle) {
        tb::SysBeep(kBeepDuration);
        return menu;
    }
    for (std::int16_t item = tb::CountMenuItems(menu); item > 0; --item) tb::DeleteMenuItem(menu, item);
    FillServerMenu(context, menu);
    return menu;
}

std::string ServerName(const LoginState& state) { return tb::GetMenuItemText(state.serverMenu, state.serverIndex); }

// Steps 4 to 7: the remembered server, user name and password in the items.
void ShowRemembered(tb::DialogPtr dialog, const RememberedLogin& remembered, LoginState& state) {
    state.serverIndex = tb::LastMenuItemNamed(state.serverMenu, remembered.server);                       // 4
    if (state.serverIndex == kNoServer && tb::CountMenuItems(state.serverMenu) >= 1) state.serverIndex = 1;
    if (state.serverIndex == kNoServer) EnableItem(dialog, kOkItem, kItemDisabled);
    else SetItemValue(dialog, items::kServer, state.serverIndex);
    if (remembered.user) SetItemText(dialog, items::kUserName, *remembered.user);                  // 5
    if (remembered.user && !remembered.user->empty()) {
        state.rememberUser = true;
        SetItemValue(dialog, items::kRememberUser, 1);
    } else {
        EnableItem(dialog, items::kRememberPassword, kItemDisabled);
    }
    tb::SetDialogItemMasked(dialog, items::kPassword, true);                                       // 6
    if (!remembered.user) return;                                                                   // 7
    const std::string password = RememberedPassword(remembered, ServerName(state), *remembered.user);
    SetItemText(dialog, items::kPassword, password);
    if (!password.empty()) {
        state.rememberPassword = true;
        SetItemValue(dialog, items::kRememberPassword, 1);
    }
}

// Step 9: one item hit other than OK and Cancel.
void HandleItem(tb::DialogPtr dialog, std::int16_t item, LoginState& state) {
    switch (item) {
        case items::kServer:
            if (const std::int16_t chosen = GetItemValue(dialog, items::kServer); chosen != kNoServer) {
                state.serverIndex = chosen;
                RedrawItem(dialog, items::kServer);
            }
            EnableItemIf(dialog, kOkItem, state.serverIndex != kNoServer);
            break;
        case items::kRememberUser:
            if (state.rememberUser) {
                EnableItem(dialog, items::kRememberPassword, kItemDisabled);
                state.rememberPassword = false;
                SetItemValue(dialog, items::kRememberPassword, 0);
            } else {
                EnableItem(dialog, items::kRememberPassword, kItemEnabled);
            }
            state.rememberUser = !state.rememberUser;
            SetItemValue(dialog, items::kRememberUser, state.rememberUser ? 1 : 0);
            break;
        case items::kRememberPassword:
            if (state.rememberUser) {
                state.rememberPassword = !state.rememberPassword;
                SetItemValue(dialog, items::kRememberPassword, state.rememberPassword ? 1 : 0);
            } else {
                tb::SysBeep(kBeepDuration);
            }
            break;
        default: break;
    }
}

// Step 10's saving; says once per session when the password could not be kept.
void SaveRemembered(PluginContext& context, const RememberedLogin& remembered, const ConfirmedLogin& login) {
    if (SaveRememberedLogin(context, remembered, login) || context.passwordNotRememberedSaid) return;
    context.passwordNotRememberedSaid = true;
    ShowMessageAlert(kMessagePasswordNotRemembered);
}

// Steps 2 to 10: the dialog from opening to closing; the confirmed values
// with item 1, nullopt with item 2 (or when the dialog cannot be opened).
std::optional<ConfirmedLogin> RunDialog(PluginContext& context, LoginState& state) {
    ModalDialogScope scope(kLoginDialog);                                         // 2
    if (!scope) return std::nullopt;
    tb::DialogPtr dialog = scope.dialog();
    const RememberedLogin remembered = ReadRememberedLogin(context);              // 3, 8
    scope.Show();
    ShowRemembered(dialog, remembered, state);                                    // 4-7
    std::int16_t item = 0;
    while (item != kOkItem && item != kCancelItem) {                              // 9
        item = scope.NextItem();
        HandleItem(dialog, item, state);
    }
    if (item != kOkItem) return std::nullopt;
    ConfirmedLogin confirmed{ServerName(state), GetItemText(dialog, items::kUserName),  // 10
                             GetItemText(dialog, items::kPassword), state.rememberUser, state.rememberPassword};
    SaveRemembered(context, remembered, confirmed);
    return confirmed;
}                                                                                 // 11: the scope closes the dialog

}  // namespace

tb::Handle RunLoginDialog(PluginContext& context) {
    LoginState state;
    state.serverMenu = LoadServerMenu(context);                                   // 1
    const std::optional<ConfirmedLogin> confirmed = RunDialog(context, state);
    tb::DisposeMenu(state.serverMenu);
    SetOK(context, confirmed ? 1 : 0);                                            // 11
    if (!confirmed) return tb::kNullHandle;
    return NewLoginRecord(context, confirmed->user, confirmed->password, confirmed->server);  // 12
}

void LoginDialogCommand(CommandCall& call) { call.setNumber(static_cast<std::int32_t>(RunLoginDialog(call.context()))); }

}  // namespace kivo
