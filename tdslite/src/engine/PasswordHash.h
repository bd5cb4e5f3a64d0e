// Password hashes of syslogins: Argon2id (libsodium's crypto_pwhash) in its
// self-describing text form. Hashes written by older data folders (a salt and
// an iterated SHA-256) are still accepted and reported as due for a new hash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tdslite::engine {

enum class PasswordCheck { Wrong, Right, RightButRehash };

// The stored form of password; nullopt when the hash cannot be computed (memory).
std::optional<std::string> hashPassword(std::string_view password);

// Whether password matches the stored form, and whether that form should be
// replaced by a fresh hashPassword (an older kind or older cost settings).
PasswordCheck checkPassword(std::string_view stored, std::string_view password);

}  // namespace tdslite::engine
