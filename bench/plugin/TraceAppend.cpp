// The debug window's text: the cost of one trace line's appends with the
// text nearly empty and with it full (30000 characters, trimmed on every
// append). Prints the CPU time per line for each and their ratio, which
// stays near 1 when an append costs what it adds rather than what is kept.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/ui/DebugText.h"
#include "plugin/ui/TraceState.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One block as a one-row round trip writes it: name, argument and result lines.
void AppendBlock(kivo::TraceState& trace) {
    using namespace kivo;
    EndTraceLine(trace);
    AppendTraceText(trace, "SybNextRow", kFaceBold, true);
    AppendTraceText(trace, "Connection ", kFaceItalic, false);
    AppendTraceText(trace, "(3)", kFacePlain, false);
    AppendTraceText(trace, " busy", kFacePlain, true);
    AppendTraceText(trace, "Result: ", kFaceBoldItalic, false);
    AppendTraceText(trace, "REG_ROW (-1)", kFacePlain, true);
}

// CPU seconds per block for `blocks` blocks; `keep` false empties the text
// before every block, so nothing is ever trimmed.
double PerBlock(int blocks, bool keep) {
    kivo::TraceState trace;
    if (keep)
        while (trace.text.size() < kivo::kMaxTraceTextLength - 100) AppendBlock(trace);
    const double start = CpuSeconds();
    for (int i = 0; i < blocks; ++i) {
        if (!keep) trace.text.Clear();
        AppendBlock(trace);
    }
    return (CpuSeconds() - start) / blocks;
}

}  // namespace

int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> ratios;
    std::printf("%-6s %14s %14s %8s\n", "round", "empty ns/line", "full ns/line", "ratio");
    for (int r = 0; r < rounds; ++r) {
        // Alternate which side goes first.
        double empty = 0, full = 0;
        if (r % 2 == 0) {
            empty = PerBlock(blocks, false);
            full = PerBlock(blocks, true);
        } else {
            full = PerBlock(blocks, true);
            empty = PerBlock(blocks, false);
        }
        ratios.push_back(full / empty);
        std::printf("%-6d %14.1f %14.1f %8.3f\n", r + 1, empty * 1e9 / 4, full * 1e9 / 4, full / empty);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (full / empty): %.3f, spread %.3f..%.3f\n", ratios[ratios.size() / 2], ratios.front(),
                ratios.back());
    return 0;
}
