// The login dialog (command 3): the user chooses a server of the interfaces
// file and types a user name and password; the dialog remembers the last
// server and, on request, the user name and the password for the next time.
#pragma once

#include <cstdint>

#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;
class CommandCall;

inline constexpr std::int16_t kLoginDialog = 13256;
inline constexpr std::int16_t kServerMenu = 13263;

// Items of dialog 13256.
namespace login_items {
inline constexpr std::int16_t kServer = 4;            // pop-up of menu 13263
inline constexpr std::int16_t kUserName = 6;
inline constexpr std::int16_t kPassword = 8;          // masked
inline constexpr std::int16_t kRememberUser = 10;
inline constexpr std::int16_t kRememberPassword = 11; // usable only while item 10 is on
}  // namespace login_items

// Item of list 13258 saying the password cannot be remembered.
inline constexpr std::int16_t kMessagePasswordNotRemembered = 2;

// Runs the dialog; the new login record, or null when the user cancelled
// or the record could not be made. Sets OK (1 for OK, 0 for Cancel).
tb::Handle RunLoginDialog(PluginContext& context);

void LoginDialogCommand(CommandCall& call);  // 3

}  // namespace kivo
