// Project methods: Lua functions registered by name with host.method and
// numbered from 1 in order of registration. The plug-in reaches them by
// number (HostGetMethodNumber, HostCallMethod) or by expression text
// (HostEvaluateText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace kivohost {

struct Host;

class Methods {
public:
    // Registers (or replaces) the function at `functionIndex` under a name in
    // host characters; returns its number.
    std::int32_t Register(lua_State* L, const std::string& hostName, int functionIndex);
    std::int32_t Number(std::string_view hostName) const;  // 0 when there is no such method
    std::string Name(std::int32_t number) const;
    // Pushes the method's function; pushes nothing and returns false when unknown.
    bool Push(lua_State* L, std::int32_t number) const;

private:
    std::vector<std::string> names_;  // method n is names_[n - 1]
};

// HostCallMethod and HostEvaluateText on a HostBlock; they return the error word.
std::int16_t CallMethodService(Host& host, std::uint8_t* block);
std::int16_t EvaluateTextService(Host& host, std::uint8_t* block);

}  // namespace kivohost
