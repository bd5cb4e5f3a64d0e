// Link documents as files of type 'Cont' and creator 'KVDB': saving a
// description into a file (created or replaced) and loading one back. The
// dialogs that choose the file belong to the link dialog and command 67.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/link/LinkDocument.h"

namespace kivo {

// Asked when the file to save over exists with a type other than 'Cont';
// true to replace it.
using ConfirmReplace = std::function<bool()>;

// Creates the file (or, when it exists, gives it type 'Cont' and creator
// 'KVDB', after `confirmReplace` agreed for a file of another type), empties
// it and writes the document. Answers 0, also when the replacement was
// declined (nothing written then), or the first failing step's code: a
// toolbox file error (also for a write that failed inside the chunk writer,
// so a full disk reads as such) or a ChunkResult code. A write error leaves the file
// with what was written so far; the file is closed in every case.
std::int32_t SaveLinkDocumentFile(const std::string& path, const LinkDocumentDescription& document,
                                  const ConfirmReplace& confirmReplace);

// Opens the file for reading and decodes it into `out` (see
// DecodeLinkDocument). Answers 0, a toolbox file error or a ChunkResult code.
std::int32_t LoadLinkDocumentFile(const std::string& path, LinkDocumentDescription* out);

}  // namespace kivo
