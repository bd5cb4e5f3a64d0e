// The tdslite benchmarks' one DB-Library helper: runs a batch and drops its
// rows. Include after sybfront.h and sybdb.h.
#pragma once

#include <string>

namespace tdslite_bench {

// False on a failed batch.
inline bool Exec(DBPROCESS* p, const std::string& sql) {
    if (dbcmd(p, sql.c_str()) != SUCCEED || dbsqlexec(p) != SUCCEED) return false;
    RETCODE rc;
    while ((rc = dbresults(p)) == SUCCEED)
        while (dbnextrow(p) != NO_MORE_ROWS) {
        }
    return rc == NO_MORE_RESULTS;
}

}  // namespace tdslite_bench
