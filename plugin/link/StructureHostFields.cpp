// One HostGetFieldProperties call per field.
#include "plugin/link/StructureHostFields.h"

#include "plugin/host/BlockText.h"
#include "plugin/host/HostStructure.h"

namespace kivo {

namespace {

HostFieldShape ReadHostField(const PluginContext& context, std::int16_t table, std::int16_t field) {
    const HostBlock block = FieldPropertiesBlock(context, table, field);
    const std::uint8_t* bytes = block.bytes.data();
    const std::uint16_t attributes = abi::GetU16(bytes + abi::hb::Attributes);
    HostFieldShape shape;
    shape.name = BlockName(block);
    shape.type = static_cast<abi::FieldType>(abi::Get32(bytes + abi::hb::Result));
    shape.alphaLength = abi::Get32(bytes + abi::hb::Result2);
    shape.indexed = abi::Get32(bytes + abi::hb::Indexed) != 0;
    shape.mandatory = (attributes & abi::kAttrMandatory) != 0;
    shape.unique = (attributes & abi::kAttrUnique) != 0;
    return shape;
}

}  // namespace

std::vector<HostFieldShape> ReadHostFields(const PluginContext& context, std::int16_t table) {
    std::vector<HostFieldShape> fields;
    const std::int16_t count = CountFields(context, table);
    for (std::int16_t field = 1; field <= count; ++field) fields.push_back(ReadHostField(context, table, field));
    return fields;
}

}  // namespace kivo
