// A byte stream over an open toolbox file. The stream owns the file
// reference: closing the stream (or destroying it) closes the file.
#pragma once

#include <cstdint>

#include "plugin/link/ChunkStream.h"
#include "toolbox/Files.h"

namespace kivo {

class FileByteStream final : public ByteStream {
public:
    // Takes over `file`, an open file positioned at its start.
    explicit FileByteStream(tb::FileRef file) : file_(file) {}
    ~FileByteStream() override { Close(); }
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    ChunkResult Read(void* out, std::int32_t count) override;
    ChunkResult Write(const void* in, std::int32_t count) override;
    ChunkResult Size(std::int32_t* size) override;
    ChunkResult Seek(SeekFrom from, std::int32_t offset) override;
    std::int32_t Position() const override { return position_; }

    // Closes the file; the toolbox's error code (0 on success). A second call
    // does nothing and answers 0.
    std::int16_t Close();

    // The toolbox's code of the last failed write (0 while none failed), so a
    // caller can name the file system's error behind a stream error.
    std::int16_t writeError() const { return writeError_; }

private:
    tb::FileRef file_;
    std::int32_t position_ = 0;
    std::int16_t writeError_ = tb::noErr;
};

}  // namespace kivo
