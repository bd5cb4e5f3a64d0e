// FieldDefList building: a counted run of fixed-size entries in a handle,
// grown one entry at a time, handed to HostCreateTable.
#include "plugin/host/FieldDefList.h"

#include <algorithm>
#include <string>

#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/CharacterConversion.h"

namespace kivo {

namespace {

std::size_t EntryOffset(const abi::FieldDefLayout& layout, std::size_t index) {
    return abi::kFieldDefHeader + index * layout.entrySize;
}

void WriteEntry(std::uint8_t* entry, const abi::FieldDefLayout& layout, std::string_view serverName,
                std::int16_t fieldType, std::int16_t alphaLength, std::uint8_t acceptsNulls) {
    std::fill_n(entry, layout.entrySize, std::uint8_t{0});
    std::string name(serverName.substr(0, layout.nameMax));
    ServerToHostText(name);
    PutStr(entry, name, layout.nameMax);
    entry[layout.typeOffset] = static_cast<std::uint8_t>(fieldType);
    if (fieldType == static_cast<std::int16_t>(abi::FieldType::Alpha))
        abi::Put16(entry + layout.alphaOffset, std::min<std::int16_t>(alphaLength, abi::kMaxAlphaLength));
    std::uint16_t attributes = abi::kFieldDefBaseAttributes;
    if (acceptsNulls == 0) attributes |= abi::kAttrMandatory;
    abi::Put16(entry + layout.attrOffset, attributes);
}

}  // namespace

const abi::FieldDefLayout& FieldDefLayoutFor(const PluginContext& context) {
    return context.hostVersion < abi::kHostVersionLongFieldDefs ? abi::kShortFieldDef : abi::kLongFieldDef;
}

std::optional<FieldDefList> NewFieldDefList(const PluginContext& context) {
    const abi::FieldDefLayout& layout = FieldDefLayoutFor(context);
    tb::OwnedHandle handle(tb::NewHandle(EntryOffset(layout, 1)));  // count 0, room for one entry
    if (!handle) return std::nullopt;
    return FieldDefList{std::move(handle), layout};
}

std::int16_t FieldDefCount(const FieldDefList& list) {
    tb::HandleLock lock(list.handle.get());
    return lock.data() ? abi::Get16(lock.data()) : 0;
}

bool AppendFieldDef(FieldDefList& list, std::string_view serverName, std::int16_t fieldType,
                    std::int16_t alphaLength, std::uint8_t acceptsNulls) {
    const std::int16_t count = FieldDefCount(list);
    if (count > 0 && !tb::SetHandleSize(list.handle.get(), EntryOffset(list.layout, count + 1)))
        return false;
    tb::HandleLock lock(list.handle.get());
    std::uint8_t* bytes = lock.data();
    if (bytes == nullptr) return false;
    WriteEntry(bytes + EntryOffset(list.layout, count), list.layout, serverName, fieldType, alphaLength,
               acceptsNulls);
    abi::Put16(bytes, count + 1);
    return true;
}

std::int16_t CreateHostTable(const PluginContext& context, const FieldDefList& list,
                             std::string_view tableName) {
    HostBlock block;
    PutStr(block.data() + abi::hb::Name, tableName, kMaxHostTableName);
    abi::Put32(block.data() + abi::hb::Pointer, list.handle.get());
    CallHost(context, abi::HostService::CreateTable, block);
    return block.error();
}

}  // namespace kivo
