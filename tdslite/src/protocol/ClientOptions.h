// The options a client sets with OPTIONCMD (Client-Library's ct_options,
// DBD::Sybase's LongReadLen): each becomes the `set` statement that has the
// same effect, built from a fixed text and the checked argument, and its
// value is kept so that a LIST is answered with it (or with the default).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "protocol/Requests.h"
#include "protocol/Wire.h"

namespace tdslite::protocol {

class ClientOptions {
public:
    struct Outcome {
        std::optional<std::string> statement;   // to run on the session
        std::optional<Bytes> info;              // LIST: the value to answer with
        std::string error;                      // set: refused, nothing changed
    };

    // One OPTIONCMD; argument bytes are in the client's byte order.
    Outcome apply(const OptionRequest& request, ByteOrder order);

private:
    std::map<std::uint8_t, Bytes> values_;
};

}  // namespace tdslite::protocol
