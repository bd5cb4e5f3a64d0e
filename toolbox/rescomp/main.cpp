// rescomp OUTPUT INPUT...: compiles resource sources into one resource file.
// Errors are printed as "file:line: message"; the exit status is then 1 and
// the output file is left as it was.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "AtomicFile.h"
#include "ResourceCompiler.h"

int main(int argc, char** argv) {
    constexpr int kFailure = 1;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT INPUT...\n", argv[0]);
        return kFailure;
    }
    tb::rescomp::ResourceCompiler compiler;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s:0: cannot read the file\n", argv[i]);
            return kFailure;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (!compiler.AddSource(argv[i], text.str())) {
            std::fprintf(stderr, "%s\n", compiler.error().c_str());
            return kFailure;
        }
    }
    const std::string bytes = tb::detail::SerializeResources(compiler.entries());
    if (tb::detail::WriteFileAtomically(argv[1], bytes) != 0) {
        std::fprintf(stderr, "%s:0: cannot write the resource file\n", argv[1]);
        return kFailure;
    }
    return 0;
}
