// Connections: opening and closing ordinary and commit-service connections
// from a login record, the temporary connections features open for one
// command, and the open and close batches that run around each of them.
#pragma once

#include "plugin/dblib/DbTypes.h"
#include "toolbox/Memory.h"

namespace kivo {

struct PluginContext;

// dbopen with the record's login and server (none when the name is empty),
// then the open batch. Not registered. Null when dbopen failed.
DBPROCESS* OpenTemporaryConnection(PluginContext& context, tb::Handle login);

// The close batch, then dbclose.
void CloseTemporaryConnection(PluginContext& context, DBPROCESS* dbproc);

// Command 5: a registered 'Proc' record, or null (message 1006 when memory is short).
tb::Handle OpenConnection(PluginContext& context, tb::Handle login);

// Command 11: the close batch and dbclose, unregister, release the record.
void CloseConnection(PluginContext& context, tb::Handle connection);

// Command 55: as OpenConnection through open_commit (an empty server name is
// passed as an empty string).
tb::Handle OpenCommitConnection(PluginContext& context, tb::Handle login);

// Command 53: close_commit, unregister, release; the close batch does not run.
void CloseCommitConnection(PluginContext& context, tb::Handle connection);

// The connection a feature works on for one command: a connection record's
// own DBPROCESS (borrowed), or a temporary connection opened from a login
// record and closed when this object goes.
class TemporaryConnection {
public:
    // `handle` is a login record or a registered connection (checked quietly).
    TemporaryConnection(PluginContext& context, tb::Handle handle);
    ~TemporaryConnection();
    TemporaryConnection(const TemporaryConnection&) = delete;
    TemporaryConnection& operator=(const TemporaryConnection&) = delete;

    DBPROCESS* dbproc() const { return dbproc_; }
    bool isOpen() const { return dbproc_ != nullptr; }
    bool isTemporary() const { return owned_; }

private:
    PluginContext& context_;
    DBPROCESS* dbproc_ = nullptr;
    bool owned_ = false;
};

}  // namespace kivo
