// Argon2id password hashes through libsodium, and the check of the salted
// iterated SHA-256 hashes that data folders hold from before.
#include "engine/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

#include "engine/Sha256.h"

namespace tdslite::engine {
namespace {

// Argon2id cost: two passes over 19 MiB, the smallest setting OWASP recommends,
// so that a login costs a few tens of milliseconds.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024 * 1024;

// The older form: a 16-byte salt followed by SHA-256 iterated 4096 times over
// the salt and the password.
constexpr std::size_t kLegacySaltSize = 16;
constexpr int kLegacyRounds = 4096;

void initSodium()
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

std::string legacyHash(std::string_view salt, std::string_view password)
{
    std::string state = std::string(salt) + std::string(password);
    for (int i = 0; i < kLegacyRounds; ++i) {
        const Sha256Digest d = sha256(state);
        state.assign(reinterpret_cast<const char*>(d.data()), d.size());
        state += salt;
    }
    return state.substr(0, sizeof(Sha256Digest));
}

bool isLegacy(std::string_view stored) { return stored.size() == kLegacySaltSize + sizeof(Sha256Digest); }

bool legacyMatches(std::string_view stored, std::string_view password)
{
    const std::string expected = legacyHash(stored.substr(0, kLegacySaltSize), password);
    return sodium_memcmp(expected.data(), stored.data() + kLegacySaltSize, expected.size()) == 0;
}

}  // namespace

std::optional<std::string> hashPassword(std::string_view password)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) return std::nullopt;
    return std::string(out);
}

PasswordCheck checkPassword(std::string_view stored, std::string_view password)
{
    initSodium();
    if (isLegacy(stored)) return legacyMatches(stored, password) ? PasswordCheck::RightButRehash : PasswordCheck::Wrong;
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return PasswordCheck::Wrong;
    const std::string text(stored);  // NUL-terminated for libsodium
    if (crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) != 0) return PasswordCheck::Wrong;
    return crypto_pwhash_str_needs_rehash(text.c_str(), kOpsLimit, kMemLimit) == 0 ? PasswordCheck::Right
                                                                                    : PasswordCheck::RightButRehash;
}

}  // namespace tdslite::engine
