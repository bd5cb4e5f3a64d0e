// Commands 62 and 90: a select's columns into host arrays, named by the
// arguments (62) or by the elements of a string or text array with a row
// limit for this call (90).
#include <algorithm>
#include <string>

#include "plugin/core/CommandCall.h"
#include "plugin/core/CommandTable.h"
#include "plugin/core/PluginContext.h"
#include "plugin/dblib/ArrayFetch.h"
#include "plugin/dblib/Batch.h"
#include "plugin/dblib/QueryCommands.h"
#include "plugin/host/HostArrays.h"

namespace kivo {

namespace {

constexpr std::int16_t kFetchFailed = -1;
constexpr int kTextArgument = 1;
constexpr int kFirstNameArgument = 2;
constexpr int kNameArrayArgument = 2;
constexpr int kRowLimitArgument = 3;
constexpr std::int16_t kMaxTextName = 62;

// Sends all but the last character of the select text and returns the rest
// for FetchIntoArrays, so the text reaches the server in two pieces.
std::string SendAllButLast(CommandCall& call) {
    const tb::Handle handle = call.textHandle(kTextArgument);
    const std::int16_t length = call.textLength(kTextArgument);
    if (length <= 0) return {};
    tb::HandleLock lock(handle);
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(length), tb::GetHandleSize(handle));
    const std::string_view text(reinterpret_cast<const char*>(lock.data()), size);
    if (text.size() <= 1) return std::string(text);
    SendCommandText(call.context(), call.dbproc(), text.substr(0, text.size() - 1));
    return std::string(text.substr(text.size() - 1));
}

// RowLimit replaced for the length of one command.
class RowLimitOverride {
public:
    RowLimitOverride(PluginContext& context, std::int32_t limit) : context_(context), saved_(context.options.rowLimit) {
        context_.options.rowLimit = limit;
    }
    ~RowLimitOverride() { context_.options.rowLimit = saved_; }
    RowLimitOverride(const RowLimitOverride&) = delete;
    RowLimitOverride& operator=(const RowLimitOverride&) = delete;

private:
    PluginContext& context_;
    std::int32_t saved_;
};

// Element `index` of a string or text array as a name; empty ends the list.
std::string NameElement(const PluginContext& context, std::int8_t kind, tb::Handle data, std::int32_t index) {
    const auto element = ReadArrayElement(context, kind, data, index);
    if (!element || element->empty()) return {};
    if (kind == KindCode(abi::ValueKind::StringArray))
        return std::string(reinterpret_cast<const char*>(element->data() + 1),
                           std::min<std::size_t>((*element)[0], element->size() - 1));
    const std::int16_t length = abi::Get16(element->data() + abi::kTextBlockLength);
    const tb::Handle text = abi::GetU32(element->data() + abi::kTextBlockHandle);
    if (length < 1 || length > kMaxTextName || tb::GetHandleSize(text) < static_cast<std::size_t>(length)) return {};
    tb::HandleLock lock(text);
    return std::string(reinterpret_cast<const char*>(lock.data()), static_cast<std::size_t>(length));
}

// The names held in elements 1..count of the array argument, up to the first empty one.
std::vector<std::string> NamesFromArray(const PluginContext& context, const std::uint8_t* arrayValue) {
    const auto kind = static_cast<std::int8_t>(arrayValue[abi::hv::Kind]);
    const std::int32_t count = abi::Get32(arrayValue + abi::hv::ArrayCount);
    const tb::Handle data = abi::GetU32(arrayValue + abi::hv::ArrayHandle);
    std::vector<std::string> names;
    for (std::int32_t i = 1; i <= count; ++i) {
        std::string name = NameElement(context, kind, data, i);
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    return names;
}

bool IsNameArray(const std::uint8_t* arrayValue) {
    const auto kind = static_cast<std::int8_t>(arrayValue[abi::hv::Kind]);
    return kind == KindCode(abi::ValueKind::StringArray) || kind == KindCode(abi::ValueKind::TextArray);
}

}  // namespace

void SelectIntoArraysCommand(CommandCall& call) {
    const std::string rest = SendAllButLast(call);
    ArrayTargetList targets =
        BuildArrayTargetList(call.objectNamesFrom(kFirstNameArgument), static_cast<std::size_t>(kMaxVariadicObjects));
    call.setNumber(FetchIntoArrays(call.context(), call.dbproc(), rest, targets));
}

void SelectIntoArraysLimitCommand(CommandCall& call) {
    const std::uint8_t* arrayValue = call.arrayArg(kNameArrayArgument);
    if (arrayValue == nullptr || !IsNameArray(arrayValue)) {
        call.setNumber(kFetchFailed);
        return;
    }
    const std::vector<std::string> names = NamesFromArray(call.context(), arrayValue);
    const std::vector<std::string_view> views(names.begin(), names.end());
    RowLimitOverride limit(call.context(), call.integerArg(kRowLimitArgument));
    const std::string rest = SendAllButLast(call);
    ArrayTargetList targets = BuildArrayTargetList(views, views.size());
    call.setNumber(FetchIntoArrays(call.context(), call.dbproc(), rest, targets));
}

}  // namespace kivo
