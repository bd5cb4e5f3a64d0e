// The platform's protected storage for the current user's secrets: one
// password per server and user name, kept by the Secret Service (libsecret).
// Every call is bounded by a timeout, so a missing D-Bus session, a locked
// keyring or a daemon that never answers costs a few seconds at most.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tb {

enum class SecretResult : std::uint8_t {
    Done,         // stored, found or removed
    NotFound,     // the store answered: no password for this server and user
    Unavailable,  // no secret store answered in time (or it refused the call)
};

struct SecretLookup {
    SecretResult result = SecretResult::Unavailable;
    std::string password;  // host characters; empty unless result is Done
};

// Texts in and out are host characters (Mac OS Roman); the store keeps UTF-8.
SecretResult StorePassword(std::string_view server, std::string_view user, std::string_view password);
SecretLookup LookUpPassword(std::string_view server, std::string_view user);
// NotFound when nothing was stored for this server and user.
SecretResult RemovePassword(std::string_view server, std::string_view user);

// The longest a call waits for the store. Once a call has run out of time
// the store counts as unavailable for the rest of the process, so later
// calls answer at once instead of queueing behind the stuck one.
inline constexpr std::chrono::milliseconds kDefaultSecretTimeout{4000};

namespace testing {
void SetSecretTimeout(std::chrono::milliseconds timeout);
// Forgets that a call ran out of time (tests only).
void ResetSecretStore();
}  // namespace testing

}  // namespace tb
