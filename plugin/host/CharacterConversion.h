// Character conversion between server text (the client character set) and
// host text, in place and length-preserving. Every text that crosses between
// the server and host data goes through one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo {

void ServerToHostText(std::uint8_t* bytes, std::size_t count);
void HostToServerText(std::uint8_t* bytes, std::size_t count);
void ServerToHostText(std::string& text);
void HostToServerText(std::string& text);

}  // namespace kivo
