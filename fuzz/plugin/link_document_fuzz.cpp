// Fuzz target for the chunked-document reader: arbitrary bytes are read as a
// link document, as a query document (also through the handle-level reader)
// and walked chunk by chunk. Whatever decodes must encode again and decode to
// the same contents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/link/ChunkGroups.h"
#include "plugin/link/ChunkMemoryStream.h"
#include "plugin/link/LinkDocument.h"
#include "plugin/link/QueryDocument.h"
#include "toolbox/Memory.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void LinkDocumentRoundTrip(tb::Handle block) {
    kivo::MemoryByteStream stream(block);
    kivo::LinkDocumentDescription first;
    if (kivo::DecodeLinkDocument(stream, &first) != kivo::ChunkResult::Ok) return;
    tb::OwnedHandle again(tb::NewHandle(0));
    kivo::MemoryByteStream out(again.get());
    Require(kivo::EncodeLinkDocument(out, first) == kivo::ChunkResult::Ok);
    kivo::MemoryByteStream in(again.get());
    kivo::LinkDocumentDescription second;
    Require(kivo::DecodeLinkDocument(in, &second) == kivo::ChunkResult::Ok);
    Require(second == first);
}

void QueryDocumentRoundTrip(tb::Handle block) {
    kivo::MemoryByteStream stream(block);
    kivo::QueryContents first;
    if (kivo::DecodeQueryDocument(stream, &first) != kivo::ChunkResult::Ok) return;
    if (first.keyColumn.empty()) first.keyTarget.clear();  // a key condition is written only with its column
    tb::OwnedHandle again(tb::NewHandle(0));
    kivo::MemoryByteStream out(again.get());
    Require(kivo::EncodeQueryDocument(out, first) == kivo::ChunkResult::Ok);
    kivo::MemoryByteStream in(again.get());
    kivo::QueryContents second;
    Require(kivo::DecodeQueryDocument(in, &second) == kivo::ChunkResult::Ok);
    Require(second == first);
}

void HandleLevelRead(tb::Handle block) {
    tb::Handle list = tb::kNullHandle;
    tb::Handle text = tb::kNullHandle;
    std::string column, target;
    kivo::ReadQueryDocument(block, {&list, &text, &column, &target});
    Require(column.size() <= kivo::kMaxKeyColumnLength && target.size() <= kivo::kMaxKeyTargetLength);
    tb::DisposeHandle(list);
    tb::DisposeHandle(text);
}

void WalkEverything(tb::Handle block) {
    kivo::MemoryByteStream stream(block);
    kivo::ChunkReader reader(stream);
    if (reader.Open() != kivo::ChunkResult::Ok) return;
    kivo::GroupHandlers handlers;
    kivo::DataChunkHandler readAll = [](kivo::ChunkReader& r, const kivo::ChunkHeader&) {
        std::vector<std::uint8_t> bytes;
        return r.ReadRest(&bytes);
    };
    handlers.form = handlers.list = handlers.cat = handlers.prop =
        [&handlers, &readAll](kivo::ChunkReader& r, const kivo::ChunkHeader& group) {
            return kivo::ReadGroupChunks(r, group.id, handlers, readAll);
        };
    kivo::ReadChunkDocument(reader, handlers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tb::OwnedHandle block(tb::NewHandleFromBytes(data, size));
    if (!block) return 0;
    LinkDocumentRoundTrip(block.get());
    QueryDocumentRoundTrip(block.get());
    HandleLevelRead(block.get());
    WalkEverything(block.get());
    return 0;
}
