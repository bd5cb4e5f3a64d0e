// Test support for driving a TDS server with FreeTDS's DB-Library, linked
// directly: process-wide initialisation with handlers that record every
// server message and DB-Library error, a connection owner, and small helpers
// to run a batch and read its rows as text.
#pragma once

#include <sybfront.h>
#include <sybdb.h>

#include <memory>
#include <string>
#include <vector>

namespace tdslite::testing {

struct ServerMessage {
    int number = 0;
    int state = 0;
    int severity = 0;
    std::string text;
    std::string server;
    std::string procedure;
    int line = 0;
};

// Initialises DB-Library once and installs the recording handlers.
void InitDbLib();
// Messages and errors recorded since the last Clear.
std::vector<ServerMessage> Messages();
std::vector<int> Errors();
void ClearMessages();

struct DbProcessCloser {
    void operator()(DBPROCESS* p) const {
        if (p) dbclose(p);
    }
};
using DbProcess = std::unique_ptr<DBPROCESS, DbProcessCloser>;

struct ConnectOptions {
    std::string user = "sa";
    std::string password;
    std::string app = "tdslite-tests";
    int packetSize = 0;        // 0: the default
    bool pinVersion = true;    // TDS 5.0 in the login; false leaves it to the configuration
    bool bulkCopy = false;     // the login allows bcp_* calls
};

// Connects to "HOST:PORT"; null when the login fails.
DbProcess Connect(const std::string& server, const ConnectOptions& options);

// Sends a batch and runs dbsqlexec; false when either fails.
bool Send(DBPROCESS* dbproc, const std::string& sql);

// A result set read as text (via dbconvert to SYBCHAR); NULL is "NULL".
struct ResultSet {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    DBINT count = -1;          // DBCOUNT after the rows
};

// Runs a batch and reads every result set; `ok` false when a result failed.
struct BatchResult {
    bool ok = true;
    std::vector<ResultSet> sets;   // one per dbresults() == SUCCEED (even without columns)
};
BatchResult RunBatch(DBPROCESS* dbproc, const std::string& sql);

// One column of the current row as text (NULL as "NULL").
std::string ColumnText(DBPROCESS* dbproc, int column);

}  // namespace tdslite::testing
