// The DB-Library types, return codes and type tokens the plug-in uses, with
// DB-Library's own names and values. The plug-in never includes a client
// library header: the library is loaded by name, and this file is its binding.
#pragma once

#include <cstdint>

// Opaque structures of the client library, reached only through pointers.
struct DBPROCESS;
struct LOGINREC;

using RETCODE = int;
using STATUS = int;
using DBBOOL = unsigned char;
using DBCHAR = char;
using BYTE = unsigned char;
using DBBIT = unsigned char;
using DBBINARY = unsigned char;
using DBTINYINT = unsigned char;
using DBSMALLINT = std::int16_t;
using DBUSMALLINT = std::uint16_t;
using DBINT = std::int32_t;
using DBUINT = std::uint32_t;
using DBBIGINT = std::int64_t;
using DBREAL = float;
using DBFLT8 = double;

struct DBMONEY {
    DBINT mnyhigh;
    DBUINT mnylow;
};
struct DBMONEY4 {
    DBINT mny4;
};
struct DBDATETIME {
    DBINT dtdays;  // days since 1 January 1900
    DBINT dttime;  // 300ths of a second since midnight
};
struct DBDATETIME4 {
    DBUSMALLINT days;     // days since 1 January 1900
    DBUSMALLINT minutes;  // minutes since midnight
};
static_assert(sizeof(DBMONEY) == 8 && sizeof(DBDATETIME) == 8 && sizeof(DBDATETIME4) == 4);

// Return codes.
inline constexpr RETCODE SUCCEED = 1;
inline constexpr RETCODE FAIL = 0;
inline constexpr RETCODE NO_MORE_RESULTS = 2;
inline constexpr STATUS REG_ROW = -1;
inline constexpr STATUS MORE_ROWS = -1;
inline constexpr STATUS NO_MORE_ROWS = -2;
inline constexpr STATUS BUF_FULL = -3;
inline constexpr int NO_MORE_RPC_RESULTS = 3;

// What an error handler tells the library to do.
inline constexpr int INT_EXIT = 0;
inline constexpr int INT_CONTINUE = 1;
inline constexpr int INT_CANCEL = 2;
inline constexpr int INT_TIMEOUT = 3;

inline constexpr DBBOOL DBTRUE = 1;
inline constexpr DBBOOL DBFALSE = 0;
inline constexpr int DBMAXNAME = 128;
inline constexpr int DBTXPLEN = 16;   // text pointer length
inline constexpr int DBTXTSLEN = 8;   // text timestamp length
inline constexpr BYTE DBRPCRETURN = 1;
inline constexpr DBSMALLINT DBRPCRESET = 2;  // dbrpcinit option: drop the call being built

// Which field of a login record dbsetlname sets.
inline constexpr int DBSETHOST = 1;
inline constexpr int DBSETUSER = 2;
inline constexpr int DBSETPWD = 3;
inline constexpr int DBSETAPP = 5;
inline constexpr int DBSETNATLANG = 7;
inline constexpr int DBSETCHARSET = 10;

// Type tokens of result columns, return values and RPC parameters.
inline constexpr int SYBIMAGE = 34;
inline constexpr int SYBTEXT = 35;
inline constexpr int SYBVARBINARY = 37;
inline constexpr int SYBINTN = 38;
inline constexpr int SYBVARCHAR = 39;
inline constexpr int SYBBINARY = 45;
inline constexpr int SYBCHAR = 47;
inline constexpr int SYBINT1 = 48;
inline constexpr int SYBBIT = 50;
inline constexpr int SYBINT2 = 52;
inline constexpr int SYBINT4 = 56;
inline constexpr int SYBDATETIME4 = 58;
inline constexpr int SYBREAL = 59;
inline constexpr int SYBMONEY = 60;
inline constexpr int SYBDATETIME = 61;
inline constexpr int SYBFLT8 = 62;
inline constexpr int SYBBITN = 104;
inline constexpr int SYBDECIMAL = 106;
inline constexpr int SYBNUMERIC = 108;
inline constexpr int SYBFLTN = 109;
inline constexpr int SYBMONEYN = 110;
inline constexpr int SYBDATETIMN = 111;
inline constexpr int SYBMONEY4 = 122;
inline constexpr int SYBINT8 = 127;

// The two callbacks the plug-in installs.
using EHANDLEFUNC = int (*)(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr,
                            char* oserrstr);
using MHANDLEFUNC = int (*)(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext,
                            char* srvname, char* procname, int line);
