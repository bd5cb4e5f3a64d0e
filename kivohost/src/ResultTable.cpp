// The result table is written in Lua over the plug-in's own commands, so it
// reads results exactly as a script does (SybResults, SybBind, SybNextRow).
#include "ResultTable.h"

#include <lua.hpp>

#include <cstdio>
#include <string>

#include "LuaSupport.h"
#include "Options.h"

namespace kivohost {

namespace {

// Column values are bound to text variables, so every server type arrives as
// the text the client library converts it to.
constexpr const char* kResultTableChunk = R"lua(
local function width(s) return utf8.len(s) or #s end
local function pad(s, n) return s .. string.rep(" ", n - width(s)) end

-- Each cell is framed by a blank on both sides; columns are parted by "|",
-- the rule under the names by "+".
local function print_table(names, rows)
  local widths = {}
  for c, name in ipairs(names) do
    widths[c] = width(name)
    for _, row in ipairs(rows) do widths[c] = math.max(widths[c], width(row[c])) end
  end
  local function line(cells)
    local out = {}
    for c = 1, #names do out[c] = " " .. pad(cells[c], widths[c]) .. " " end
    print((table.concat(out, "|"):gsub("%s+$", "")))
  end
  line(names)
  local rule = {}
  for c = 1, #names do rule[c] = string.rep("-", widths[c] + 2) end
  print(table.concat(rule, "+"))
  for _, row in ipairs(rows) do line(row) end
end

local function affected(n)
  print(string.format("(%d row%s affected)", n, n == 1 and "" or "s"))
end

function host.print_results(conn)
  local printed = 0
  while true do
    local status = SybResults(conn)
    if status == 2 then return printed end          -- no more results
    if status ~= 1 then return nil, "reading the results failed" end
    local columns = SybNumCols(conn)
    if columns > 0 then
      local names = {}
      for c = 1, columns do
        names[c] = SybColName(conn, c)
        host.var("kivo_column_" .. c, "text")
        SybBind(conn, c, "kivo_column_" .. c)
      end
      local rows = {}
      while true do
        local row = SybNextRow(conn)
        if row == -2 then break end                 -- no more rows
        if row == 0 then return nil, "reading a row failed" end
        if row == -1 then                           -- a regular row (compute rows are skipped)
          local cells = {}
          for c = 1, columns do cells[c] = tostring(host.get("kivo_column_" .. c)) end
          rows[#rows + 1] = cells
        end
      end
      print_table(names, rows)
      affected(#rows)
      print()
      printed = printed + #rows
    else
      local count = SybCount(conn)
      if count >= 0 then affected(count) end
    end
  end
end
)lua";

// The chunk gets server, user, password and SQL as its arguments and returns true only when login,
// open, send, execute and reading the results all succeed. Handles are compared with 0 as well as
// tested for nil, because 0 counts as true in Lua. host.print_results returns a row count, so a
// batch that yields no rows gives 0, which is not nil, and still passes as success.
constexpr const char* kSqlBatchChunk = R"lua(
local server, user, password, sql = ...
local login = SybLogin(user, password, server)
if not login or login == 0 then return false end
local conn = SybOpen(login)
if not conn or conn == 0 then return false end
local ok = SybCmd(conn, sql) == 1 and SybSqlExec(conn) == 1
if ok then ok = host.print_results(conn) ~= nil end
SybClose(conn)
return ok
)lua";

}  // namespace

// Running the chunk once stores print_results in the global host table, so that table must exist
// before this is called. The Syb commands, host.var, host.get and print are looked up when
// print_results runs, so they may be registered later. A failure is only reported on stderr; the
// caller gets no result to test.
void RegisterResultTable(lua_State* L) {
    std::string error;
    if (luaL_loadbuffer(L, kResultTableChunk, std::char_traits<char>::length(kResultTableChunk), "=print_results") != LUA_OK ||
        !ProtectedCall(L, 0, 0, error))
        std::fprintf(stderr, "kivohost: host.print_results is missing: %s\n", error.c_str());
}

// RegisterResultTable must have run on the same state first, since the chunk calls
// host.print_results.
bool RunSqlBatch(lua_State* L, const Options& options) {
    // The leading = makes Lua show the rest of the chunk name as it stands in its messages, here
    // --sql.
    if (luaL_loadbuffer(L, kSqlBatchChunk, std::char_traits<char>::length(kSqlBatchChunk), "=--sql") != LUA_OK) {
        std::fprintf(stderr, "kivohost: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    // The four values go on the stack in the order the chunk unpacks them. Passing them as
    // arguments instead of joining them into the Lua source means that quotes and line breaks in
    // the SQL need no escaping.
    lua_pushstring(L, options.server.c_str());
    lua_pushstring(L, options.user.c_str());
    // lua_pushstring copies the text, so the temporary string may end with this statement.
    lua_pushstring(L, options.password.value_or("").c_str());
    lua_pushstring(L, options.sql.c_str());
    std::string error;
    if (!ProtectedCall(L, 4, 1, error)) {
        std::fprintf(stderr, "kivohost: %s\n", error.c_str());
        return false;
    }
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (!ok) std::fprintf(stderr, "kivohost: the batch was not run on %s; the messages above say why\n", options.server.c_str());
    return ok;
}

}  // namespace kivohost
