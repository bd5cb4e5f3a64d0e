// The expression texts the plug-in hands to HostEvaluateText: a method call
// "name(arg;arg;...)" whose arguments are numbers or double-quoted strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivohost {

struct MethodCallText {
    std::string name;  // host characters
    std::vector<std::variant<long long, double, std::string>> args;  // strings in host characters
};

// nullopt when the text is not a method call of that form.
std::optional<MethodCallText> ParseMethodCallText(std::string_view text);

}  // namespace kivohost
