// libFuzzer target: arbitrary bytes as a client's side of a TDS connection
// and as input to every parser of tdslite's protocol layer.
#include <cstddef>
#include <cstdint>

#include "ParserHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tdslite::protocol::fuzzing::RunParsers({data, size});
    return 0;
}
