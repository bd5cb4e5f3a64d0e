// The link document's chunks, written and read.
#include "plugin/link/LinkDocument.h"

#include "plugin/link/ChunkGroups.h"
#include "plugin/link/ChunkWriter.h"
#include "plugin/link/QueryDocument.h"

namespace kivo {

namespace {

std::string_view UpToSeparator(const std::string& text) {
    return std::string_view(text).substr(0, text.find(kBindSeparator));
}

ChunkResult WriteNameChunk(ChunkWriter& w, ChunkId id, std::string_view name) {
    KIVO_CHUNK_TRY(w.BeginChunk(id, kSizeNotYetFixed));
    KIVO_CHUNK_TRY(w.WritePString(name, kMaxDocumentNameLength));
    return w.EndChunk();
}

ChunkResult ReadGlob(ChunkReader& r, LinkDocumentDescription* out) {
    std::uint8_t updatable = 0;
    std::uint8_t useTransactions = 0;
    KIVO_CHUNK_TRY(r.ReadI16(&out->hostTable));
    KIVO_CHUNK_TRY(r.ReadU8(&updatable));
    if (r.ChunkRemaining() > 0) KIVO_CHUNK_TRY(r.ReadU8(&useTransactions));
    out->updatable = updatable != 0;
    out->useTransactions = useTransactions != 0;
    return ChunkResult::Ok;
}

ChunkResult ReadBind(ChunkReader& r, const ChunkHeader& chunk, LinkDocumentDescription* out) {
    if (chunk.size > kMaxBindCellSize) return ChunkResult::BadDocument;
    LinkBindingCell cell;
    KIVO_CHUNK_TRY(r.ReadPString(&cell.columnText, kMaxBindStringLength));
    KIVO_CHUNK_TRY(r.ReadPString(&cell.hostText, kMaxBindStringLength));
    out->bindings.push_back(std::move(cell));
    return ChunkResult::Ok;
}

// The chunks of FORM 'Cont'.
ChunkResult ReadLinkData(ChunkReader& r, const ChunkHeader& chunk, LinkDocumentDescription* out) {
    switch (chunk.id) {
        case kGlobId: return ReadGlob(r, out);
        case kDbasId: return r.ReadPString(&out->databaseName, kMaxDocumentNameLength);
        case kTablId: return r.ReadPString(&out->tableName, kMaxDocumentNameLength);
        case kBindId: return ReadBind(r, chunk, out);
        case kWherId: return r.ReadRest(&out->query);
        default: return ChunkResult::Ok;  // unknown chunks are skipped
    }
}

}  // namespace

LinkBindingCell MakeBindingCell(std::string_view column, std::string_view columnType,
                                std::string_view hostField, std::string_view hostType) {
    LinkBindingCell cell;
    cell.columnText.append(column).push_back(kBindSeparator);
    cell.columnText.append(columnType);
    cell.hostText.append(hostField).push_back(kBindSeparator);
    cell.hostText.append(hostType);
    return cell;
}

std::string_view BindingColumnName(const LinkBindingCell& cell) { return UpToSeparator(cell.columnText); }
std::string_view BindingHostFieldName(const LinkBindingCell& cell) { return UpToSeparator(cell.hostText); }

std::vector<std::uint8_t> EncodeBindingCell(const LinkBindingCell& cell) {
    std::vector<std::uint8_t> bytes;
    for (const std::string* s : {&cell.columnText, &cell.hostText}) {
        bytes.push_back(static_cast<std::uint8_t>(s->size()));
        bytes.insert(bytes.end(), s->begin(), s->end());
    }
    return bytes;
}

std::optional<LinkBindingCell> DecodeBindingCell(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(kMaxBindCellSize)) return std::nullopt;
    LinkBindingCell cell;
    std::size_t at = 0;
    for (std::string* s : {&cell.columnText, &cell.hostText}) {
        if (at >= bytes.size()) return std::nullopt;
        const std::size_t length = bytes[at++];
        if (length > kMaxBindStringLength || length > bytes.size() - at) return std::nullopt;
        s->assign(reinterpret_cast<const char*>(bytes.data() + at), length);
        at += length;
    }
    return cell;
}

ChunkResult EncodeLinkDocument(ByteStream& stream, const LinkDocumentDescription& document) {
    ChunkWriter w(stream);
    KIVO_CHUNK_TRY(w.Open());
    KIVO_CHUNK_TRY(w.BeginGroup(kFormId, kSizeNotYetFixed, kLinkFormType));

    KIVO_CHUNK_TRY(w.BeginChunk(kGlobId, kGlobSize));
    KIVO_CHUNK_TRY(w.WriteI16(document.hostTable));
    KIVO_CHUNK_TRY(w.WriteU8(document.updatable ? 1 : 0));
    KIVO_CHUNK_TRY(w.WriteU8(document.useTransactions ? 1 : 0));
    KIVO_CHUNK_TRY(w.EndChunk());

    KIVO_CHUNK_TRY(WriteNameChunk(w, kDbasId, document.databaseName));
    KIVO_CHUNK_TRY(WriteNameChunk(w, kTablId, document.tableName));

    for (const LinkBindingCell& cell : document.bindings) {
        KIVO_CHUNK_TRY(w.BeginChunk(kBindId, kSizeNotYetFixed));
        KIVO_CHUNK_TRY(w.WritePString(cell.columnText, kMaxBindStringLength));
        KIVO_CHUNK_TRY(w.WritePString(cell.hostText, kMaxBindStringLength));
        KIVO_CHUNK_TRY(w.EndChunk());
    }
    if (!document.query.empty()) KIVO_CHUNK_TRY(w.WriteChunk(kWherId, document.query));
    return w.EndGroup();
}

ChunkResult DecodeLinkDocument(ByteStream& stream, LinkDocumentDescription* out) {
    ChunkReader reader(stream);
    KIVO_CHUNK_TRY(reader.Open());
    QueryContents embeddedQuery;  // forms 'WHER' and 'WHRA' outside a WHER chunk: read, then dropped
    GroupHandlers handlers;
    handlers.form = [&handlers, &embeddedQuery, out](ChunkReader& r, const ChunkHeader& form) {
        if (form.groupType == kLinkFormType) {
            return ReadGroupChunks(r, kFormId, handlers, [out](ChunkReader& rr, const ChunkHeader& chunk) {
                return ReadLinkData(rr, chunk, out);
            });
        }
        if (IsQueryFormType(form.groupType)) return ReadQueryForm(r, form, handlers, &embeddedQuery);
        return ChunkResult::Ok;  // a form of another type is skipped
    };
    handlers.list = WalkNestedGroups(handlers);  // LISTs are read; CATs skipped
    const ChunkResult r = ReadChunkDocument(reader, handlers);
    return r == ChunkResult::StoppedByHandler ? ChunkResult::Ok : r;
}

}  // namespace kivo
