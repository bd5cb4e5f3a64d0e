// Commands 67 and 87. Dispatch has validated the login or connection of
// command 67 and the document handle of command 87, and has cleared the
// text result of command 87.
#include "plugin/link/LinkDocumentCommands.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "plugin/core/CommandCall.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/dblib/QueryMessages.h"
#include "plugin/link/ChunkTypes.h"
#include "plugin/link/LinkDocumentDialogs.h"
#include "plugin/link/LinkDocumentLoad.h"
#include "plugin/link/QueryApply.h"
#include "toolbox/Files.h"

namespace kivo {

namespace {

constexpr int kSourceArg = 0;
constexpr int kDocumentNameArg = 1;
constexpr int kWriteConnectionArg = 2;
constexpr int kQueryDocumentArg = 0;

// Whether `path` names a file of type 'Cont'.
bool IsLinkDocumentFile(const std::string& path) {
    tb::ResType type = 0;
    tb::ResType creator = 0;
    return tb::GetFileInfo(path, &type, &creator) == tb::noErr && type == kLinkDocumentFileType;
}

// Puts `text` (cut to what a TextBlock holds) into the result's handle;
// when the handle cannot grow the length stays 0 and the answer is false.
bool SetTextResult(const CommandCall& call, std::string_view text) {
    std::uint8_t* block = call.resultText();
    if (block == nullptr) return true;
    const std::size_t length = std::min<std::size_t>(text.size(), abi::kMaxTextBlockLength);
    const tb::Handle handle = abi::GetU32(block + abi::kTextBlockHandle);
    if (!tb::SetHandleSize(handle, length)) return false;
    if (length > 0) {
        tb::HandleLock lock(handle);
        std::memcpy(lock.data(), text.data(), length);
    }
    abi::Put16(block + abi::kTextBlockLength, static_cast<std::int32_t>(length));
    return true;
}

// The document of command 67: a file of that name in the current folder
// when it is a link document, else the one picked in the open dialog.
struct ChosenDocument {
    std::string path;
    bool fromDialog = false;
};
std::optional<ChosenDocument> ChooseLinkDocument(std::string_view name) {
    if (!name.empty()) {
        std::string path = tb::JoinPath(tb::DefaultFolder(), std::string(name));
        if (IsLinkDocumentFile(path)) return ChosenDocument{std::move(path), false};
    }
    std::optional<std::string> picked = AskForLinkDocument(name);
    if (!picked) return std::nullopt;
    return ChosenDocument{std::move(*picked), true};
}

// The folder of a picked document is current while it loads.
class FolderScope {
public:
    explicit FolderScope(const std::string& folder) : saved_(tb::DefaultFolder()) { tb::SetDefaultFolder(folder); }
    ~FolderScope() { tb::SetDefaultFolder(saved_); }
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;

private:
    std::string saved_;
};

}  // namespace

void OpenLinkDocumentCommand(CommandCall& call) {
    call.setNumber(0);
    const std::optional<ChosenDocument> document = ChooseLinkDocument(call.stringArg(kDocumentNameArg));
    if (!document) return;
    const std::string folder = std::filesystem::path(document->path).parent_path().string();
    std::optional<FolderScope> current;
    if (document->fromDialog && !folder.empty()) current.emplace(folder);
    const tb::Handle link = OpenLinkFromDocumentFile(call.context(), document->path, call.handleArg(kSourceArg),
                                                     call.handleArg(kWriteConnectionArg));
    call.setNumber(static_cast<std::int32_t>(link));
}

// A clause that cannot be handed back whole is reported: the empty text
// alone would read as "no condition" and select every row.
void QueryClauseTextCommand(CommandCall& call) {
    const ClauseText clause = QueryClauseText(call.handleArg(kQueryDocumentArg));
    if (clause.memoryShort || (clause.text && !SetTextResult(call, *clause.text)))
        ReportPluginMessage(call.context(), query::kMsgNoMemoryForRecord, kSeverityError);
}

}  // namespace kivo
