// Result sets on the terminal, as isql prints them: host.print_results(conn)
// prints every result of the batch sent on a connection as an aligned table
// with its row count; kivohost --sql runs one batch that way.
#pragma once

struct lua_State;

namespace kivohost {

struct Options;

// Defines host.print_results(conn) -> the number of rows printed, or nil and
// a message when reading the results failed.
void RegisterResultTable(lua_State* L);

// --sql: logs in to options.server as options.user, sends options.sql and
// prints its results; false (after printing why) when any step fails.
bool RunSqlBatch(lua_State* L, const Options& options);

}  // namespace kivohost
