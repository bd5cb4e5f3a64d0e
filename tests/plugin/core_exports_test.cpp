// The plug-in library exports exactly its two entry points, and both are
// callable through the dynamic loader as a host would call them.
#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kivo/HostAbi.h"

namespace {

const std::string kPluginPath = std::string(KIVO_LIB_DIR) + "/libkivopack.so";

// The names of the defined dynamic symbols, as `nm -D --defined-only` lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::set<std::string> names;
    // The quotes keep a path with spaces in one piece for the shell. Error output is dropped, so a
    // missing nm or library shows up as an empty set, which the comparison in the test then
    // rejects.
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // A line of nm output ends with the symbol name, so everything after the last space is
        // kept: "... T KivoPack" gives "KivoPack". A line without a space is taken whole.
        const auto space = text.rfind(' ');
        names.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    ::pclose(pipe);
    return names;
}

TEST(PluginExportsTest, OnlyKivoPackAndSwapRsrcProc) {
    const std::set<std::string> names = DefinedDynamicSymbols(kPluginPath);
    EXPECT_EQ(names, (std::set<std::string>{"KivoPack", "SwapRsrcProc"}))
        << "libkivopack.so must export exactly the two entry points";
}

TEST(PluginExportsTest, EntryPointsAnswerThroughTheLoader) {
    void* plugin = ::dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto kivoPack = reinterpret_cast<kivo::abi::KivoPackFn>(::dlsym(plugin, "KivoPack"));
    auto swap = reinterpret_cast<kivo::abi::SwapRsrcProcFn>(::dlsym(plugin, "SwapRsrcProc"));
    ASSERT_NE(kivoPack, nullptr);
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap(0, 0x53514C20, 0, 0), 1) << "SwapRsrcProc answers true";
    kivo::abi::ResultSlot result{};
    // A marker value: the slot must still hold it after the call.
    result.number = 55;
    // The library has just been loaded and no initialise selector was sent, so the command must be
    // dropped before it needs the null argument pointers.
    kivoPack(120, nullptr, nullptr, &result);
    EXPECT_EQ(result.number, 55) << "before initialisation a command writes nothing";
    ::dlclose(plugin);
}

}  // namespace
