// The choice dialogs need the dialog toolkit (templates, pop-ups, the modal
// loop), which the plug-in does not have yet: until then both answer as if
// the user had cancelled, and set OK to 0 as Cancel does.
#include "plugin/link/StructureChoice.h"

#include "plugin/host/HostVariables.h"

namespace kivo {

namespace {
inline constexpr std::int32_t kCancelled = 0;
}  // namespace

std::optional<ExportChoice> RunExportChoiceDialog(PluginContext& context, DBPROCESS*) {
    SetOK(context, kCancelled);
    return std::nullopt;
}

std::optional<std::string> RunImportChoiceDialog(PluginContext& context, DBPROCESS*) {
    SetOK(context, kCancelled);
    return std::nullopt;
}

}  // namespace kivo
