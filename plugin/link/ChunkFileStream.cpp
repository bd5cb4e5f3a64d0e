// A byte stream over an open toolbox file.
#include "plugin/link/ChunkFileStream.h"

namespace kivo {

ChunkResult FileByteStream::Read(void* out, std::int32_t count) {
    if (file_ == 0 || count < 0) return ChunkResult::StreamError;
    std::int32_t done = count;
    const std::int16_t err = tb::ReadFile(file_, out, &done);
    if (err != tb::noErr || done != count) {
        // Put the file back where it was, so a failed read does not move the stream.
        tb::SetFilePosition(file_, position_);
        return ChunkResult::StreamError;
    }
    position_ += count;
    return ChunkResult::Ok;
}

ChunkResult FileByteStream::Write(const void* in, std::int32_t count) {
    if (file_ == 0 || count < 0) return ChunkResult::StreamError;
    std::int32_t done = count;
    const std::int16_t err = tb::WriteFile(file_, in, &done);
    if (err != tb::noErr) writeError_ = err;
    position_ += done;
    return err == tb::noErr && done == count ? ChunkResult::Ok : ChunkResult::StreamError;
}

ChunkResult FileByteStream::Size(std::int32_t* size) {
    if (file_ == 0) return ChunkResult::StreamError;
    return tb::GetFileLength(file_, size) == tb::noErr ? ChunkResult::Ok : ChunkResult::StreamError;
}

ChunkResult FileByteStream::Seek(SeekFrom from, std::int32_t offset) {
    if (file_ == 0) return ChunkResult::StreamError;
    std::int64_t origin = 0;
    if (from == SeekFrom::Current) origin = position_;
    if (from == SeekFrom::End) {
        std::int32_t length = 0;
        if (tb::GetFileLength(file_, &length) != tb::noErr) return ChunkResult::StreamError;
        origin = length;
    }
    const std::int64_t target = origin + offset;
    if (target < 0 || target > INT32_MAX) return ChunkResult::StreamError;
    if (tb::SetFilePosition(file_, static_cast<std::int32_t>(target)) != tb::noErr) {
        tb::SetFilePosition(file_, position_);
        return ChunkResult::StreamError;
    }
    position_ = static_cast<std::int32_t>(target);
    return ChunkResult::Ok;
}

std::int16_t FileByteStream::Close() {
    if (file_ == 0) return tb::noErr;
    const std::int16_t err = tb::CloseFile(file_);
    file_ = 0;
    return err;
}

}  // namespace kivo
