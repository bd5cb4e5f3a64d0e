// Character conversion between server and host text, on top of the
// toolbox's byte tables.
#include "plugin/host/CharacterConversion.h"

#include "toolbox/Text.h"

namespace kivo {

void ServerToHostText(std::uint8_t* bytes, std::size_t count) {
    if (bytes != nullptr) tb::ServerToHost(bytes, count);
}

void HostToServerText(std::uint8_t* bytes, std::size_t count) {
    if (bytes != nullptr) tb::HostToServer(bytes, count);
}

void ServerToHostText(std::string& text) {
    ServerToHostText(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
}

void HostToServerText(std::string& text) {
    HostToServerText(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
}

}  // namespace kivo
