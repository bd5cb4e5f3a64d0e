// Reading the interfaces file, in the documented steps: nothing is cached,
// each command and each filling of the server menu reads the file again.
#include "plugin/dblib/ClientConfiguration.h"

#include <array>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/ServerSources.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/host/HostData.h"
#include "toolbox/Files.h"
#include "toolbox/Platform.h"
#include "toolbox/Text.h"

namespace kivo {

namespace {

constexpr const char* kSybaseVariable = "SYBASE";
constexpr std::string_view kInterfacesFile = "/INI/SQL.INI";
constexpr std::size_t kLineReadSize = 256;
constexpr std::size_t kLineEndLength = 2;  // carriage return and line feed
constexpr std::string_view kTrailingBlanks = " \t";
constexpr char kSectionStart = '[';
constexpr int kArrayArgument = 0;
constexpr std::int16_t kFileNotFound = -43;  // the file system's code when there is no path

// Closes the file when the reading ends, however it ends.
class OpenedFile {
public:
    explicit OpenedFile(const std::string& path) : error_(tb::OpenFile(path, tb::Permission::Read, &ref_)) {}
    ~OpenedFile() {
        if (error_ == tb::noErr) tb::CloseFile(ref_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    std::int16_t error() const { return error_; }
    tb::FileRef ref() const { return ref_; }

private:
    tb::FileRef ref_ = 0;
    std::int16_t error_;
};

// Appends a name to a string array as its new last element.
void AppendName(PluginContext& context, std::string_view array, std::string_view name) {
    std::array<std::uint8_t, kPayloadSize> payload{};  // an alpha value: length byte, characters
    tb::SetPStr(payload.data(), name);
    AppendArrayElement(context, array, payload.data());
}

// Without INI/SQL.INI the servers come from the classic interfaces file and
// FreeTDS's configuration; when none of them names a server, the reading
// ends as it did without the file.
ServerListResult ReadOtherServerFiles(ServerListResult withoutFile,
                                      const std::function<void(std::string_view name)>& take) {
    const std::vector<ConfiguredServer> servers = ServersOfFiles(FallbackServerFiles());
    if (servers.empty()) return withoutFile;
    for (const ConfiguredServer& server : servers) take(server.name);
    return {ServerListEnd::EndOfFile, tb::eofErr};
}

}  // namespace

std::string InterfacesFilePath(std::size_t limit) {
    const char* sybase = tb::GetEnvironment(kSybaseVariable);
    if (sybase == nullptr || *sybase == '\0') return {};
    std::string path = std::string(sybase) + std::string(kInterfacesFile);
    return path.size() < limit ? path : std::string();
}

std::optional<std::string> ServerNameOfLine(std::string_view read) {
    std::string_view line = read.substr(0, read.size() >= kLineEndLength ? read.size() - kLineEndLength : 0);
    const auto last = line.find_last_not_of(kTrailingBlanks);
    line = last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1);
    if (line.empty() || line.front() != kSectionStart) return std::nullopt;
    const std::string_view name = line.substr(1, line.size() - 1 - 1);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

ServerListResult ReadServerNames(const std::function<void(std::string_view name)>& take) {
    const std::string path = InterfacesFilePath(kReaderPathLimit);                  // 1
    if (path.empty()) return ReadOtherServerFiles({ServerListEnd::NoPath, kFileNotFound}, take);
    const OpenedFile file(path);                                                    // 2
    if (file.error() != tb::noErr) return ReadOtherServerFiles({ServerListEnd::OpenFailed, file.error()}, take);
    std::array<char, kLineReadSize> buffer{};
    for (;;) {                                                                      // 3, 6
        std::int32_t count = static_cast<std::int32_t>(buffer.size());
        const std::int16_t error = tb::ReadLine(file.ref(), buffer.data(), &count);
        if (error == tb::eofErr) return {ServerListEnd::EndOfFile, error};
        if (error != tb::noErr) return {ServerListEnd::ReadFailed, error};
        if (auto name = ServerNameOfLine(std::string_view(buffer.data(), static_cast<std::size_t>(count))))  // 4
            take(*name);                                                            // 5
    }                                                                               // 7: the file closes here
}

std::int16_t FillServerNames(PluginContext& context, const std::function<void(std::string_view name)>& appendItem) {
    const ServerListResult result = ReadServerNames(appendItem);
    switch (result.end) {
        case ServerListEnd::EndOfFile: return 0;
        case ServerListEnd::NoPath:
        case ServerListEnd::OpenFailed:
            ReportPluginMessage(context, kMsgNoInterfacesFile, kSeverityError);
            break;
        case ServerListEnd::ReadFailed:
            ReportPluginMessage(context, kMsgInterfacesFileUnreadable, kSeverityError);
            break;
    }
    return result.error;
}

std::int16_t FillServerMenu(PluginContext& context, tb::MenuHandle menu) {
    if (!tb::IsMenu(menu)) return kNoMenuHandle;
    bool complete = true;
    const std::int16_t read = FillServerNames(context, [menu, &complete](std::string_view name) {
        if (!tb::AppendMenuItem(menu, " ")) {
            complete = false;
            return;
        }
        const std::int16_t item = tb::CountMenuItems(menu);
        tb::SetMenuItemText(menu, item, name);
        if (tb::GetMenuItemText(menu, item) == name) return;
        tb::DeleteMenuItem(menu, item);  // never a blank server the user could choose
        complete = false;
    });
    if (complete) return read;
    ReportPluginMessage(context, query::kMsgNoMemoryForRecord, kSeverityError);
    return tb::memFullErr;
}

void InterfacesFileCommand(CommandCall& call) { call.setString(InterfacesFilePath(kCommandPathLimit)); }

void ListServersCommand(CommandCall& call) {
    PluginContext& context = call.context();
    const std::string_view array = call.stringArg(kArrayArgument);
    if (GetVariableKind(context, array) != KindCode(abi::ValueKind::StringArray)) return;
    const ServerListResult result = ReadServerNames([&](std::string_view name) { AppendName(context, array, name); });
    if (result.end == ServerListEnd::NoPath) ReportPluginMessage(context, kMsgNoInterfacesFile, kSeverityError);
}

}  // namespace kivo
