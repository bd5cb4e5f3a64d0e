// The wrapper pattern, stated once: every command runs through here.
#include "plugin/core/Dispatch.h"

#include <exception>
#include <new>

#include "plugin/core/CommandTable.h"
#include "plugin/core/CoreMessages.h"
#include "plugin/core/HandleChecks.h"
#include "plugin/core/PluginContext.h"
#include "plugin/core/PluginMessage.h"
#include "plugin/ui/TraceHooks.h"

namespace kivo {

namespace {

// Index of the first argument of `shape`, or -1.
int FirstArg(const CommandSpec& command, ArgShape shape) {
    for (int i = 0; i < command.argCount(); ++i)
        if (command.args[static_cast<std::size_t>(i)].shape == shape) return i;
    return -1;
}

// Index of the last handle argument after the first, or -1.
int LaterHandleArg(const CommandSpec& command) {
    for (int i = command.argCount() - 1; i > 0; --i)
        if (command.args[static_cast<std::size_t>(i)].shape == ArgShape::Handle) return i;
    return -1;
}

// Step 2: a string result starts empty; a text result gets length 0 and a new empty handle.
void ClearResults(const CommandCall& call) {
    if (std::uint8_t* str = call.resultString()) str[0] = 0;
    if (std::uint8_t* text = call.resultText()) {
        abi::Put16(text + abi::kTextBlockLength, 0);
        abi::Put32(text + abi::kTextBlockHandle, tb::NewHandle(0));
    }
}

bool CheckFirstHandle(CommandCall& call) {
    PluginContext& context = call.context();
    const tb::Handle handle = call.handleArg(0);
    switch (call.command().validation) {
        case Validation::None:
            return true;
        case Validation::Conn:
        case Validation::ConnQuiet:
            call.setDbproc(CheckConnection(context, handle, call.command().validation == Validation::Conn));
            return call.dbproc() != nullptr;
        case Validation::Login:
            return CheckLogin(context, handle, true);
        case Validation::LoginOrConn:
            if (CheckLogin(context, handle, false)) return true;
            call.setDbproc(CheckConnection(context, handle, true));
            return call.dbproc() != nullptr;
        case Validation::Link:
            return CheckLink(context, handle);
        case Validation::HandleNotEmpty:
            return CheckHandleNotEmpty(context, handle);
    }
    return false;
}

// Step 3 on failure: the table's failure value; an out long argument becomes 0.
void StoreFailureValue(const CommandCall& call) {
    const CommandSpec& command = call.command();
    call.setFailureValue();
    for (int i = 0; i < command.argCount(); ++i) {
        const ArgSpec& arg = command.args[static_cast<std::size_t>(i)];
        if (arg.out && arg.shape == ArgShape::Long && command.hasFailureValue) call.setLongArg(i, 0);
    }
}

// A command whose work is not built yet: its handles are still checked like
// any command's, and it answers its failure value.
void UnbuiltCommand(CommandCall& call) { call.setFailureValue(); }

// A command whose work threw (the C heap ran out, or a library call threw):
// its failure value, and the message that says why. Owners already released
// what the work held; the report itself must not throw past the entry point.
void AbandonCommand(const CommandCall& call, int message) {
    try {
        StoreFailureValue(call);
        ReportPluginMessage(call.context(), message, kSeverityError);
    } catch (const std::exception&) {
        call.setFailureValue();
    }
}

}  // namespace

bool ValidateHandles(CommandCall& call) {
    if (!CheckFirstHandle(call)) return false;
    const CommandSpec& command = call.command();
    if ((command.flags & kThenCheckTextBlock) != 0) {
        const int text = FirstArg(command, ArgShape::Text);
        if (text >= 0 && !CheckTextBlock(call.context(), call.textBlockArg(text))) return false;
    }
    if ((command.flags & kCheckDocumentHandle) != 0) {
        const int document = LaterHandleArg(command);
        if (document >= 0 && call.handleArg(document) != tb::kNullHandle &&
            !CheckQueryDocument(call.context(), call.handleArg(document)))
            return false;
    }
    return true;
}

void DispatchCommand(PluginContext& context, int selector, const ArgumentPointers& args, void* const* block,
                     void* result) {
    const CommandSpec* command = FindCommand(selector);
    if (command == nullptr || command->name.empty()) return;  // no such command
    const CommandHandler handler = FindHandler(selector);
    CommandCall call(context, *command, args, block, result);
    RunCommand(call, handler != nullptr ? handler : UnbuiltCommand);
}

void RunCommand(CommandCall& call, CommandHandler handler) {
    try {
        TraceArguments(call);
        ClearResults(call);
        if (ValidateHandles(call))
            handler(call);
        else
            StoreFailureValue(call);
    } catch (const std::bad_alloc&) {
        AbandonCommand(call, kMsgOutOfMemory);
    } catch (const std::exception&) {
        AbandonCommand(call, kMsgUnexpectedCondition);
    }
    TraceResult(call);
}

}  // namespace kivo
