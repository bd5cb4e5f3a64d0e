// Toolbox file dialogs: choose a file to open (filtered by file type) or a
// name to save under, with a prompt and a default name. In scripted runs the
// answers come from host.ui.file_answer; headless runs without an answer cancel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toolbox/Quickdraw.h"
#include "toolbox/Resources.h"

namespace tb {

struct StandardFileReply {
    bool sfGood = false;        // the user confirmed
    bool sfReplacing = false;   // save: a file of that name exists
    ResType sfType = 0;         // open: the file's type
    std::string path;           // the full path
    std::string name;           // the file name alone
};

// Open: only files whose type is one of `types` are offered (empty: every
// file); a file without a recorded type is offered when its extension fits
// the type (see FileTypeExtension). With a `name`, only files of that name
// (letters compared without regard to case) are offered.
void StandardGetFile(std::string_view prompt, std::span<const ResType> types, StandardFileReply* reply,
                     std::string_view name = {});
// Save: `type` names the kind of file (its extension is proposed; 0: any);
// the dialog's top left is at `where` on the screen, centred without one.
void StandardPutFile(std::string_view prompt, std::string_view defaultName, ResType type,
                     StandardFileReply* reply, std::optional<Point> where = std::nullopt);

// The file-name extension that stands for a file type on this platform
// ('TEXT' -> "txt"); empty when none. Registered types are kept for the run.
std::string FileTypeExtension(ResType type);
void RegisterFileTypeExtension(ResType type, std::string_view extension, std::string_view description);

}  // namespace tb
