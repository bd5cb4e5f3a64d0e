// Handlers of the catalog commands: databases, tables and columns into host
// arrays (60, 61, 64) and the change of a connection's database (63).
#pragma once

namespace kivo {

class CommandCall;

void ListDatabasesCommand(CommandCall& call);  // 60
void ListTablesCommand(CommandCall& call);     // 61
void UseDatabaseCommand(CommandCall& call);    // 63
void ListColumnsCommand(CommandCall& call);    // 64

}  // namespace kivo
