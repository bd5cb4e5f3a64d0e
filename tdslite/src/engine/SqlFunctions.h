// The SQLite functions translated statements call: tdsl_conv (convert() and
// storing into a typed column), tdsl_ts (a new timestamp value),
// tdsl_getdate, tdsl_textptr and the date-part functions. An error inside
// one reaches the statement as "\x01<number>\x01<text>" (see decodeEngineError).
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "Engine.h"
#include "engine/DateTime.h"

namespace tdslite::engine {

// Issues timestamp values: 8 bytes, increasing, unique across the server's
// databases for as long as the clock does not run backwards between runs.
class TimestampSource {
public:
    TimestampSource();
    std::uint64_t next();

private:
    std::atomic<std::uint64_t> last_;
};

void registerFunctions(sqlite3* db, TimestampSource& timestamps);
// left, right, stuff, reverse, soundex, ascii, patindex, datename, power (TextFunctions.cpp).
void registerTextFunctions(sqlite3* db);

// datepart(): part is a canonical part name ("year", "weekday", ...).
std::int64_t datePartOf(std::string_view part, const CivilTime& t);

// The Message carried by an engine function's error text, when it is one.
std::optional<Message> decodeEngineError(const std::string& sqliteText);

// 16-byte text pointer of a row's text or image column, and back.
std::string makeTextPointer(std::int32_t objectId, std::int32_t colid, std::int64_t rowid);
bool readTextPointer(const std::string& bytes, std::int32_t& objectId, std::int32_t& colid, std::int64_t& rowid);

}  // namespace tdslite::engine
