// Lets a client's cancel reach a statement running inside SQLite: while a
// watch lives, SQLite asks every few thousand instructions whether the client
// cancelled (or went away, or the server is stopping), and a yes interrupts
// the statement, which then fails with SQLITE_INTERRUPT.
#pragma once

#include <sqlite3.h>

#include "engine/Output.h"

namespace tdslite::engine {

class CancelWatch {
public:
    CancelWatch(sqlite3* db, Output& out) : db_(db) { sqlite3_progress_handler(db_, kInstructions, &CancelWatch::ask, &out); }
    ~CancelWatch() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    // About a few microseconds of work between two questions; the protocol
    // layer looks at the socket only every so many questions.
    static constexpr int kInstructions = 4096;
    static int ask(void* out) { return static_cast<Output*>(out)->cancelled() ? 1 : 0; }

    sqlite3* db_;
};

}  // namespace tdslite::engine
