// Open and save dialogs for link documents.
#include "plugin/link/LinkDocumentDialogs.h"

#include "plugin/link/ChunkTypes.h"
#include "plugin/ui/SettingsFile.h"
#include "toolbox/StandardFile.h"

namespace kivo {

namespace {

constexpr std::int16_t kSavePromptItem = 12;
constexpr std::int16_t kProposedNameItem = 24;
constexpr std::string_view kLinkDocumentExtension = "kvl";
constexpr std::string_view kLinkDocumentDescription = "Link documents";

// Link documents are offered by their type, or by their extension where a
// file carries no type.
void RegisterLinkDocumentType() {
    tb::RegisterFileTypeExtension(kLinkDocumentFileType, kLinkDocumentExtension, kLinkDocumentDescription);
}

}  // namespace

std::optional<std::string> AskForLinkDocument(std::string_view wanted) {
    RegisterLinkDocumentType();
    const tb::ResType types[] = {kLinkDocumentFileType};
    tb::StandardFileReply reply;
    tb::StandardGetFile({}, types, &reply, wanted);
    if (!reply.sfGood) return std::nullopt;
    return reply.path;
}

std::optional<std::string> AskWhereToSaveLinkDocument() {
    RegisterLinkDocumentType();
    tb::StandardFileReply reply;
    tb::StandardPutFile(tb::GetIndString(kStrGeneralTexts, kSavePromptItem),
                        tb::GetIndString(kStrGeneralTexts, kProposedNameItem), kLinkDocumentFileType, &reply);
    if (!reply.sfGood) return std::nullopt;
    return reply.path;
}

}  // namespace kivo
