// Commands 84 and 92: the arguments handed to structure export and import.
#include "plugin/link/StructureCommands.h"

#include "plugin/core/CommandCall.h"
#include "plugin/link/StructureExport.h"
#include "plugin/link/StructureImport.h"

namespace kivo {

namespace {
inline constexpr int kSourceArgument = 0;
namespace export_args { inline constexpr int kDatabase = 1, kHostTable = 2; }
namespace import_args { inline constexpr int kServerTable = 1; }
}  // namespace

void ExportStructureCommand(CommandCall& call) {
    call.setNumber(ExportStructure(call.context(), call.handleArg(kSourceArgument),
                                   call.stringArg(export_args::kDatabase), call.integerArg(export_args::kHostTable)));
}

void ImportStructureCommand(CommandCall& call) {
    call.setNumber(ImportStructure(call.context(), call.handleArg(kSourceArgument),
                                   call.stringArg(import_args::kServerTable)));
}

}  // namespace kivo
