// The two roads to a handler method: HostCallMethod with HostValue records
// in a copy of the method-call block, or HostEvaluateText on a call text.
#include "plugin/dblib/HostMethodCall.h"

#include "kivo/HostAbi.h"
#include "plugin/core/PluginContext.h"
#include "plugin/host/BlockText.h"
#include "plugin/host/CallHost.h"
#include "plugin/host/HostData.h"
#include "plugin/host/HostValue.h"

namespace kivo {

namespace {

constexpr std::size_t kMethodRecords = 7;  // the result and up to six parameters
constexpr std::size_t kMethodCallBlockSize = kMethodRecords * abi::kHostValueSize;

// A fresh copy of the method-call block (a new block when there is none).
tb::OwnedHandle CopyMethodCallBlock(const PluginContext& context) {
    if (!tb::IsValidHandle(context.methodCallBlock)) return tb::OwnedHandle(tb::NewHandle(kMethodCallBlockSize));
    tb::HandleLock lock(context.methodCallBlock);
    return tb::OwnedHandle(tb::NewHandleFromBytes(lock.data(), tb::GetHandleSize(context.methodCallBlock)));
}

void WriteArgument(std::uint8_t* record, const MethodArgument& argument) {
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
        record[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::LongInteger);
        abi::Put32(record + abi::hv::Payload, *number);
    } else {
        record[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::String);
        abi::Put16(record + abi::hv::StringMax, abi::kMethodStringMax);
        PutStr(record + abi::hv::StringText, std::get<std::string>(argument), abi::kMethodStringMax);
    }
}

// Hosts from 0x0500: record 0 receives the result, records 1..n the parameters.
std::int32_t CallByNumber(const PluginContext& context, const HandlerMethod& method,
                          std::span<const MethodArgument> arguments) {
    if (arguments.size() + 1 > kMethodRecords) return 0;
    tb::OwnedHandle records = CopyMethodCallBlock(context);
    if (!records || tb::GetHandleSize(records.get()) < kMethodCallBlockSize) return 0;
    {
        tb::HandleLock lock(records.get());
        lock.data()[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::Real);
        for (std::size_t i = 0; i < arguments.size(); ++i)
            WriteArgument(lock.data() + (i + 1) * abi::kHostValueSize, arguments[i]);
    }
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Pointer, records.get());
    abi::Put32(block.data() + abi::hb::Result, method.number);
    abi::Put32(block.data() + abi::hb::Result2, static_cast<std::int64_t>(arguments.size()));
    CallHost(context, abi::HostService::CallMethod, block);
    tb::HandleLock lock(records.get());
    return ValueAsInteger(lock.data());
}

// Older hosts: the call text in a handle, the result in a HostValue reached by reference.
std::int32_t CallByEvaluation(const PluginContext& context, const HandlerMethod& method,
                              std::span<const MethodArgument> arguments) {
    const std::string expression = MethodCallExpression(method.name, arguments);
    tb::OwnedHandle text(tb::NewHandleFromBytes(expression.data(), expression.size()));
    if (!text) return 0;
    HostValue result;
    result.setKind(abi::ValueKind::Undefined);
    tb::ScopedRef resultRef(result.data());
    HostBlock block;
    abi::Put32(block.data() + abi::hb::Pointer, text.get());
    abi::Put32(block.data() + abi::hb::Result, resultRef.get());
    CallHost(context, abi::HostService::EvaluateText, block);
    if (block.error() != 0) return 0;
    return ValueAsInteger(result.data());
}

}  // namespace

std::string MethodCallExpression(const std::string& name, std::span<const MethodArgument> arguments) {
    std::string text = name + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ';';
        if (const auto* number = std::get_if<std::int32_t>(&arguments[i]))
            text += std::to_string(*number);
        else
            text += '"' + std::get<std::string>(arguments[i]) + '"';
    }
    return text + ")";
}

std::int32_t CallHandlerMethod(PluginContext& context, const HandlerMethod& method,
                               std::span<const MethodArgument> arguments) {
    if (context.hostVersion >= abi::kHostVersionMethodNumbers) return CallByNumber(context, method, arguments);
    return CallByEvaluation(context, method, arguments);
}

}  // namespace kivo
