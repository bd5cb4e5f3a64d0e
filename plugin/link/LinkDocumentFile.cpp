// Link documents as files.
#include "plugin/link/LinkDocumentFile.h"

#include "plugin/link/ChunkFileStream.h"
#include "toolbox/Files.h"

namespace kivo {

std::int32_t SaveLinkDocumentFile(const std::string& path, const LinkDocumentDescription& document,
                                  const ConfirmReplace& confirmReplace) {
    // Step 2: create the file, or take over an existing one.
    std::int16_t err = tb::CreateFile(path, kLinkDocumentFileType, kLinkDocumentCreator);
    if (err == tb::dupFNErr) {
        tb::ResType type = 0;
        tb::ResType creator = 0;
        if ((err = tb::GetFileInfo(path, &type, &creator)) != tb::noErr) return err;
        if (type != kLinkDocumentFileType && !(confirmReplace && confirmReplace())) return 0;
        err = tb::SetFileInfo(path, kLinkDocumentFileType, kLinkDocumentCreator);
    }
    if (err != tb::noErr) return err;

    // Step 3: empty it and write through a file stream.
    tb::FileRef file = 0;
    if ((err = tb::OpenFile(path, tb::Permission::ReadWrite, &file)) != tb::noErr) return err;
    FileByteStream stream(file);
    if ((err = tb::SetFileLength(file, 0)) != tb::noErr) return err;
    const ChunkResult written = EncodeLinkDocument(stream, document);

    // Step 4: close; the first failure wins.
    const std::int16_t closed = stream.Close();
    if (written == ChunkResult::StreamError && stream.writeError() != tb::noErr) return stream.writeError();
    if (written != ChunkResult::Ok) return ToCode(written);
    return closed;
}

std::int32_t LoadLinkDocumentFile(const std::string& path, LinkDocumentDescription* out) {
    tb::FileRef file = 0;
    if (const std::int16_t err = tb::OpenFile(path, tb::Permission::Read, &file); err != tb::noErr) return err;
    FileByteStream stream(file);
    const ChunkResult read = DecodeLinkDocument(stream, out);
    const std::int16_t closed = stream.Close();
    return read != ChunkResult::Ok ? ToCode(read) : closed;
}

}  // namespace kivo
