// Commands 85 and 86.
#include "plugin/ui/QueryDialogCommands.h"

#include <cstdint>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandCall.h"
#include "plugin/ui/QueryBuilder.h"
#include "plugin/ui/SqlEditor.h"

namespace kivo {
namespace {

namespace query_builder { inline constexpr int kHandle = 0, kDatabase = 1, kTable = 2, kDocument = 3, kFlag = 4; }
namespace sql_editor { inline constexpr int kHandle = 0, kDatabase = 1, kText = 2; }

}  // namespace

void QueryBuilderCommand(CommandCall& call) {
    using namespace query_builder;
    const tb::Handle document =
        RunQueryBuilder(call.context(), call.handleArg(kHandle), call.stringArg(kDatabase), call.stringArg(kTable),
                        call.handleArg(kDocument), kDlgQueryBuilder, call.flagArg(kFlag));
    call.setNumber(static_cast<std::int32_t>(document));
}

void SqlEditorCommand(CommandCall& call) {
    using namespace sql_editor;
    const tb::Handle text = call.textHandle(kText);
    const std::int16_t length = call.textLength(kText);
    tb::SetHandleSize(text, static_cast<std::size_t>(length > 0 ? length : 0));
    if (!RunSqlEditor(call.context(), call.handleArg(kHandle), call.stringArg(kDatabase), {}, text)) return;
    abi::Put16(call.textBlockArg(kText) + abi::kTextBlockLength, static_cast<std::int16_t>(tb::GetHandleSize(text)));
}

}  // namespace kivo
