// Statements a client prepared with DYNAMIC, by id: the text with each '?'
// placeholder turned into a variable that the parameters of an execute
// fill, in order (Client-Library's ct_dynamic, ODBC's SQLPrepare).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"

namespace tdslite::protocol {

struct PreparedStatement {
    std::string sql;                  // placeholders replaced by @tdsl_p1, @tdsl_p2, ...
    std::size_t parameterCount = 0;
};

// The statement as it runs: without the "create proc <id> as" some clients
// put in front, each '?' outside quotes and comments a numbered variable.
PreparedStatement PrepareStatement(std::string_view text);

// The execute's parameters named after the placeholders they fill.
std::vector<RpcParam> NameParameters(std::span<const RpcParam> params);

class PreparedStatements {
public:
    void add(const std::string& id, PreparedStatement statement) { statements_[id] = std::move(statement); }
    const PreparedStatement* find(const std::string& id) const;
    bool remove(const std::string& id) { return statements_.erase(id) > 0; }

private:
    std::map<std::string, PreparedStatement> statements_;
};

}  // namespace tdslite::protocol
