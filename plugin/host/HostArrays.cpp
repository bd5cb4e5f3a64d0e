// Host array variables: element geometry per kind, element reads, and the
// two operations that change an array's data (clear, append).
#include "plugin/host/HostArrays.h"

#include <algorithm>
#include <cstring>

#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/HostVariables.h"

namespace kivo {

namespace {

using abi::ValueKind;

inline constexpr int kAlertNotAnArray = 1056;
inline constexpr int kAlertNoArrayData = 1041;
inline constexpr int kAlertArrayMemory = 1042;
inline constexpr std::size_t kRealValueBytes = sizeof(double);
inline constexpr int kBitsPerByte = 8;

bool IsKind(std::int8_t kind, ValueKind expected) { return kind == KindCode(expected); }

// Where the elements of one array lie in its data.
struct ElementLayout {
    std::size_t size = 0;    // bytes per element (0: bits or not addressable)
    std::size_t start = 0;   // offset of element 0
    bool bits = false;       // boolean array: one bit per element
    bool addressable() const { return bits || size > 0; }
    std::size_t offset(std::int32_t index) const { return start + static_cast<std::size_t>(index) * size; }
};

ElementLayout LayoutOf(const PluginContext& context, std::int8_t kind, const std::uint8_t* data,
                       std::size_t dataSize) {
    if (IsKind(kind, ValueKind::BooleanArray)) return {0, 0, true};
    if (IsKind(kind, ValueKind::StringArray)) {
        if (dataSize < abi::kStringArrayHeader) return {};
        const std::int16_t size = abi::Get16(data);
        return {size > 0 ? static_cast<std::size_t>(size) : 0, abi::kStringArrayHeader, false};
    }
    return {abi::ArrayElementSize(static_cast<ValueKind>(kind), context.realIs10Bytes), 0, false};
}

void WriteArrayHeader(HostValue& value, const ArrayHeader& header) {
    abi::Put32(value.data() + abi::hv::ArrayCount, header.count);
    abi::Put32(value.data() + abi::hv::ArrayHandle, header.data);
    abi::Put16(value.data() + abi::hv::ArrayCurrent, header.current);
}

// Bytes of the data that ClearArray keeps: the string size word and
// element 0, or element 0 alone.
std::size_t KeptBytes(const ElementLayout& layout) {
    if (layout.bits) return 1;
    return layout.size == 0 ? 0 : layout.start + layout.size;
}

std::size_t DataSizeFor(const ElementLayout& layout, std::int32_t count) {
    if (layout.bits) return static_cast<std::size_t>(count / kBitsPerByte + 1);
    return layout.offset(count + 1);
}

double RealThroughHost(const PluginContext& context, abi::HostService service, const std::uint8_t* in,
                       std::uint8_t* out, HostBlock& block) {
    std::memcpy(block.data() + abi::hb::Real, in, kRealValueBytes);
    CallHost(context, service, block);
    std::memcpy(out, block.data() + abi::hb::Real, kRealValueBytes);
    return abi::GetDouble(out);
}

void StoreElement(const PluginContext& context, std::int8_t kind, const ElementLayout& layout,
                  std::uint8_t* data, std::int32_t index, const std::uint8_t* payload) {
    if (layout.bits) {
        const auto byte = static_cast<std::size_t>(index / kBitsPerByte);
        const auto mask = static_cast<std::uint8_t>(1u << (index % kBitsPerByte));
        if (index % kBitsPerByte == 0) data[byte] = 0;
        data[byte] = payload[0] != 0 ? static_cast<std::uint8_t>(data[byte] | mask)
                                     : static_cast<std::uint8_t>(data[byte] & ~mask);
        return;
    }
    std::uint8_t* element = data + layout.offset(index);
    if (IsKind(kind, ValueKind::RealArray)) {
        DoubleToRealElement(context, abi::GetDouble(payload), element);
        return;
    }
    std::memcpy(element, payload, std::min(layout.size, kPayloadSize));
}

}  // namespace

bool IsArrayKind(std::int8_t kind) {
    return kind >= KindCode(ValueKind::RealArray) && kind <= KindCode(ValueKind::BooleanArray);
}

ArrayHeader ReadArrayHeader(const HostValue& value) {
    return {abi::Get32(value.data() + abi::hv::ArrayCount), abi::GetU32(value.data() + abi::hv::ArrayHandle),
            abi::Get16(value.data() + abi::hv::ArrayCurrent)};
}

double RealElementToDouble(const PluginContext& context, const std::uint8_t* element) {
    if (context.realIs10Bytes) return abi::GetDouble(element);
    std::uint8_t converted[kRealValueBytes];
    HostBlock block;
    return RealThroughHost(context, abi::HostService::RealToDouble, element, converted, block);
}

void DoubleToRealElement(const PluginContext& context, double value, std::uint8_t* element, HostBlock& block) {
    std::uint8_t native[kRealValueBytes];
    abi::PutDouble(native, value);
    if (context.realIs10Bytes) {
        std::memcpy(element, native, kRealValueBytes);  // the last 2 bytes of a 10-byte real are the host's
        return;
    }
    RealThroughHost(context, abi::HostService::DoubleToReal, native, element, block);
}

void DoubleToRealElement(const PluginContext& context, double value, std::uint8_t* element) {
    HostBlock block;
    DoubleToRealElement(context, value, element, block);
}

std::optional<std::vector<std::uint8_t>> ReadArrayElement(const PluginContext& context, std::int8_t kind,
                                                          tb::Handle data, std::int32_t index) {
    if (!IsArrayKind(kind) || index < 0) return std::nullopt;
    const tb::HandleLock lock(data);
    const std::uint8_t* bytes = lock.data();
    const std::size_t dataSize = tb::GetHandleSize(data);
    if (bytes == nullptr) return std::nullopt;
    const ElementLayout layout = LayoutOf(context, kind, bytes, dataSize);
    if (!layout.addressable()) return std::nullopt;
    if (layout.bits) {
        const auto byte = static_cast<std::size_t>(index / kBitsPerByte);
        if (byte >= dataSize) return std::nullopt;
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>((bytes[byte] >> (index % kBitsPerByte)) & 1u)};
    }
    const std::size_t offset = layout.offset(index);
    if (offset + layout.size > dataSize) return std::nullopt;
    return std::vector<std::uint8_t>(bytes + offset, bytes + offset + layout.size);
}

void ClearArray(PluginContext& context, std::string_view name) {
    VariableAccess variable(context, name);
    if (!IsArrayKind(variable.kind())) {
        ReportPluginMessage(context, kAlertNotAnArray, kSeverityError);
        return;
    }
    ArrayHeader header = ReadArrayHeader(variable.value());
    if (!tb::IsValidHandle(header.data)) {
        ReportPluginMessage(context, kAlertNoArrayData, kSeverityError);
        return;
    }
    tb::OwnedHandle kept;
    {
        const tb::HandleLock lock(header.data);
        const std::size_t dataSize = tb::GetHandleSize(header.data);
        const ElementLayout layout = LayoutOf(context, variable.kind(), lock.data(), dataSize);
        kept = tb::OwnedHandle(tb::NewHandleFromBytes(lock.data(), std::min(KeptBytes(layout), dataSize)));
    }
    if (!kept) {
        ReportPluginMessage(context, kAlertArrayMemory, kSeverityError);
        return;
    }
    WriteArrayHeader(variable.value(), {0, kept.get(), 0});
    variable.setReplace(true);
    if (variable.writeBack()) kept.release();  // the host owns the new data now
}

bool AppendArrayElement(PluginContext& context, std::string_view name, std::uint8_t* payload) {
    VariableAccess variable(context, name);
    const std::int8_t kind = variable.kind();
    ArrayHeader header = ReadArrayHeader(variable.value());
    if (!IsArrayKind(kind)) return false;
    if (!tb::IsValidHandle(header.data)) {
        ReportPluginMessage(context, kAlertNoArrayData, kSeverityError);
        return false;
    }
    ElementLayout layout;
    {
        const tb::HandleLock lock(header.data);
        layout = LayoutOf(context, kind, lock.data(), tb::GetHandleSize(header.data));
    }
    if (!layout.addressable()) return false;
    if (IsKind(kind, ValueKind::StringArray) && payload[0] > layout.size - 1)
        payload[0] = static_cast<std::uint8_t>(layout.size - 1);

    const std::int32_t count = header.count + 1;
    if (!tb::SetHandleSize(header.data, DataSizeFor(layout, count))) {
        ReportPluginMessage(context, kAlertArrayMemory, kSeverityError);
        return false;
    }
    {
        const tb::HandleLock lock(header.data);
        StoreElement(context, kind, layout, lock.data(), count, payload);
    }
    header.count = count;
    WriteArrayHeader(variable.value(), header);
    variable.setReplace(false);
    return variable.writeBack();
}

}  // namespace kivo
