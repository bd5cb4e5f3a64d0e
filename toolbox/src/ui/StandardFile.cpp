// File dialogs: a scripted answer first (host.ui.file_answer), otherwise the
// driver's chooser (a person), otherwise cancelled. Files are offered by type.
#include "toolbox/StandardFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include "Model.h"
#include "toolbox/Files.h"

namespace tb {
namespace {

struct TypeInfo {
    std::string extension, description;
};

std::map<ResType, TypeInfo>& Types() {
    static std::map<ResType, TypeInfo> types{
        {FourCC("TEXT"), {"txt", "Text files"}},
    };
    return types;
}

std::string ExtensionOf(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// Whether a file of `path` may be chosen to open with `types`.
bool Offered(const std::string& path, std::span<const ResType> types, ResType* typeOut) {
    ResType type = 0, creator = 0;
    const bool known = GetFileInfo(path, &type, &creator) == noErr && type != 0;
    if (typeOut != nullptr) *typeOut = type;
    if (types.empty()) return true;
    for (ResType t : types) {
        if (known && type == t) return true;
        if (!known && !FileTypeExtension(t).empty() && ExtensionOf(path) == FileTypeExtension(t)) {
            if (typeOut != nullptr) *typeOut = t;
            return true;
        }
    }
    return false;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A chooser pattern matching `name` in any case: "[kK][vV]..." for letters.
std::string NamePattern(std::string_view name) {
    std::string pattern;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern.append("[").append(1, static_cast<char>(std::tolower(u))).append(1, static_cast<char>(std::toupper(u))).append("]");
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == '\\') {
            pattern.append("?");
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::string Pattern(std::span<const ResType> types) {
    std::string pattern;
    for (ResType t : types) {
        const auto it = Types().find(t);
        if (it == Types().end()) return "*";
        if (!pattern.empty()) pattern += "\t";
        pattern += it->second.description + " (*." + it->second.extension + ")";
    }
    return pattern.empty() ? "*" : pattern;
}

// The next scripted answer of that kind, if one is queued.
std::optional<std::optional<std::string>> ScriptedAnswer(ui::FileDialogKind kind) {
    auto& answers = M().fileAnswers;
    auto it = std::find_if(answers.begin(), answers.end(), [kind](const auto& a) { return a.first == kind; });
    if (it == answers.end()) return std::nullopt;
    std::optional<std::string> answer = it->second;
    answers.erase(it);
    return answer;
}

void Fill(StandardFileReply* reply, const std::string& path) {
    reply->sfGood = true;
    reply->path = ResolvePath(path);
    reply->name = std::filesystem::path(reply->path).filename().string();
}

}  // namespace

std::string FileTypeExtension(ResType type) {
    const auto it = Types().find(type);
    return it == Types().end() ? std::string() : it->second.extension;
}

void RegisterFileTypeExtension(ResType type, std::string_view extension, std::string_view description) {
    Types()[type] = TypeInfo{std::string(extension), std::string(description)};
}

void StandardGetFile(std::string_view prompt, std::span<const ResType> types, StandardFileReply* reply,
                     std::string_view name) {
    if (reply == nullptr) return;
    *reply = StandardFileReply{};
    std::optional<std::string> path;
    if (auto scripted = ScriptedAnswer(ui::FileDialogKind::Open)) {
        path = *scripted;
    } else {
        const std::string pattern = name.empty() ? Pattern(types) : NamePattern(name);
        path = M().driver().ChooseFile(false, std::string(prompt), "", pattern, std::nullopt);
    }
    if (!path) return;
    ResType type = 0;
    const bool named = name.empty() || SameNameIgnoringCase(std::filesystem::path(*path).filename().string(), name);
    if (!named || !Offered(ResolvePath(*path), types, &type)) {
        std::fprintf(stderr, "kivo: %s is not a file the open dialog offers; the dialog was cancelled\n", path->c_str());
        return;
    }
    Fill(reply, *path);
    reply->sfType = type;
}

void StandardPutFile(std::string_view prompt, std::string_view defaultName, ResType type, StandardFileReply* reply,
                     std::optional<Point> where) {
    if (reply == nullptr) return;
    *reply = StandardFileReply{};
    std::optional<std::string> path;
    if (auto scripted = ScriptedAnswer(ui::FileDialogKind::Save)) {
        path = *scripted;
    } else {
        const ResType one[] = {type};
        path = M().driver().ChooseFile(true, std::string(prompt), std::string(defaultName),
                                       type != 0 ? Pattern(one) : std::string("*"), where);
    }
    if (!path) return;
    Fill(reply, *path);
    reply->sfType = type;
    std::error_code ec;
    reply->sfReplacing = std::filesystem::exists(reply->path, ec);
}

namespace ui {

void QueueFileAnswer(FileDialogKind kind, std::optional<std::string> path) {
    M().fileAnswers.emplace_back(kind, std::move(path));
}

void ClearFileAnswers() { M().fileAnswers.clear(); }

}  // namespace ui
}  // namespace tb
