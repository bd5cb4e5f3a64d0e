// The file dialogs of link documents: the open dialog of command 67 (and of
// the link dialog's load), offering files of type 'Cont' only, and the save
// dialog of the link dialog's save, with its prompt and proposed name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The file a person picks in the open dialog; nullopt when cancelled. With
// a `wanted` name, only link documents of that name (in any case) are offered.
std::optional<std::string> AskForLinkDocument(std::string_view wanted);

// Where to save a link document: items 12 (prompt) and 24 (proposed name)
// of list 13260; nullopt when cancelled.
std::optional<std::string> AskWhereToSaveLinkDocument();

}  // namespace kivo
