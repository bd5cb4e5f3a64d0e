// SHA-256 (FIPS 180-4), for checking the salted password hashes that older
// data folders hold in syslogins.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tdslite::engine {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view data);

}  // namespace tdslite::engine
