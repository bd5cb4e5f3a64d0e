// Typed access to a command's arguments and result slot.
#include "plugin/core/CommandCall.h"

#include "toolbox/Text.h"

namespace kivo {

namespace {
// The length byte of a host string can count no further than 255, and with that byte the string
// fills the 256-byte result buffer exactly.
constexpr std::size_t kMaxStringLength = 255;
}

// The pointer array is copied, but the context, the table row and the host's block are only
// referred to, so they must outlive the call object.
CommandCall::CommandCall(PluginContext& context, const CommandSpec& command, const ArgumentPointers& args,
                         void* const* block, void* result)
    : context_(context), command_(command), args_(args), block_(block), result_(static_cast<abi::ResultSlot*>(result)) {}

void* CommandCall::argPointer(int index) const {
    // The sign test must come before the cast, which would turn -1 into a huge index. Index 10
    // also ends here, because just ten pointers were copied.
    if (index < 0 || index >= static_cast<int>(args_.size())) return nullptr;
    return args_[static_cast<std::size_t>(index)];
}

tb::Handle CommandCall::handleArg(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(argPointer(index));
    return p ? abi::GetU32(p) : tb::kNullHandle;
}

std::int32_t CommandCall::longArg(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(argPointer(index));
    return p ? abi::Get32(p) : 0;
}

std::int16_t CommandCall::integerArg(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(argPointer(index));
    return p ? abi::Get16(p) : 0;
}

bool CommandCall::flagArg(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(argPointer(index));
    return p != nullptr && *p != 0;
}

// The view owns no characters: it must not be used after the host's storage is gone or rewritten.
std::string_view CommandCall::stringArg(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(argPointer(index));
    return p ? tb::PStrView(p) : std::string_view{};
}

std::uint8_t* CommandCall::stringStorage(int index) const { return static_cast<std::uint8_t*>(argPointer(index)); }

std::uint8_t* CommandCall::textBlockArg(int index) const { return static_cast<std::uint8_t*>(argPointer(index)); }

std::int16_t CommandCall::textLength(int index) const {
    const std::uint8_t* block = textBlockArg(index);
    return block ? abi::Get16(block + abi::kTextBlockLength) : 0;
}

tb::Handle CommandCall::textHandle(int index) const {
    const std::uint8_t* block = textBlockArg(index);
    return block ? abi::GetU32(block + abi::kTextBlockHandle) : tb::kNullHandle;
}

std::uint8_t* CommandCall::arrayArg(int index) const { return static_cast<std::uint8_t*>(argPointer(index)); }

void CommandCall::setLongArg(int index, std::int32_t value) const {
    if (auto* p = static_cast<std::uint8_t*>(argPointer(index))) abi::Put32(p, value);
}

void CommandCall::setIntegerArg(int index, std::int16_t value) const {
    if (auto* p = static_cast<std::uint8_t*>(argPointer(index))) abi::Put16(p, value);
}

std::vector<std::string_view> CommandCall::objectNamesFrom(int first) const {
    std::vector<std::string_view> names;
    if (block_ == nullptr || first < 0) return names;
    for (int i = 0; i < kMaxVariadicObjects; ++i) {
        // This reads the host's block, not the ten copied pointers: with `first` 2, as in command
        // 62, it can reach slots 2 to 23. No slot count is known here, so the block must hold an
        // end mark or all those slots.
        const auto* p = static_cast<const std::uint8_t*>(block_[first + i]);
        if (p == nullptr || p[0] == 0) break;
        names.push_back(tb::PStrView(p));
    }
    return names;
}

void CommandCall::setNumber(std::int32_t value) const {
    if (result_) result_->number = value;
}

void CommandCall::setFlag(bool value) const { setNumber(value ? 1 : 0); }

std::int32_t CommandCall::number() const { return result_ ? result_->number : 0; }

void CommandCall::setString(std::string_view text) const {
    // Longer text is cut, so 300 characters leave the first 255; shorter text passes whole, since
    // substr clamps the count.
    if (std::uint8_t* str = resultString()) tb::SetPStr(str, text.substr(0, kMaxStringLength));
}

std::uint8_t* CommandCall::resultString() const {
    return result_ && command_.result == ResultKind::String ? result_->string : nullptr;
}

std::uint8_t* CommandCall::resultText() const {
    return result_ && command_.result == ResultKind::Text ? result_->text : nullptr;
}

void CommandCall::setFailureValue() const {
    // A String row such as command 15 also has hasFailureValue set, so the kind must be tested
    // too. A bad handle gives 1 for command 23 and -1 for command 20, while command 15 gets no
    // number.
    const bool numeric = command_.result == ResultKind::Number || command_.result == ResultKind::Flag ||
                         command_.result == ResultKind::Code;
    if (command_.hasFailureValue && numeric) setNumber(command_.failureValue);
}

}  // namespace kivo
