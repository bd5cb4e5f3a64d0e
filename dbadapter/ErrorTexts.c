/* dberrstr for FreeTDS: the text of a DB-Library error number, as the
 * plug-in shows it to the user. FreeTDS keeps its texts private, so the
 * common numbers have texts of their own here; others get a general one. */
#include <stddef.h>

#define KIVO_EXPORT __attribute__((visibility("default")))

typedef struct {
    int number;
    const char* text;
} ErrorText;

static const ErrorText kErrorTexts[] = {
    {20001, "Read from the server failed: the connection is out of step."},
    {20002, "Could not connect to the server."},
    {20003, "The server did not answer in time."},
    {20004, "Reading from the server failed."},
    {20005, "The row buffer is full."},
    {20006, "Writing to the server failed."},
    {20007, "The operating system reported an error."},
    {20008, "The network socket could not be set up."},
    {20009, "Could not open a socket: the server is not running or does not exist."},
    {20010, "Out of memory."},
    {20011, "Too many connections are open."},
    {20012, "The interfaces file could not be opened or read."},
    {20013, "The server's host name is not known."},
    {20014, "Login failed: wrong user name or password."},
    {20015, "The option could not be set."},
    {20016, "The interfaces file has an unknown entry."},
    {20017, "The connection to the server was lost: the server closed it or stopped. Open a new connection."},
    {20018, "The server reported an error: see its messages."},
    {20019, "Results of the previous command are still pending."},
    {20020, "A token from the server was not understood."},
    {20021, "The timeout value is not valid."},
    {20023, "Unknown type in a binding."},
    {20024, "Bind to a column outside the result set."},
    {20026, "The column number is out of range."},
    {20029, "Unknown data type for a conversion."},
    {20031, "Compute clause not found."},
    {20032, "Bind to a column that does not exist."},
    {20033, "The bind type does not match the column."},
    {20040, "Attempt to read an out-of-range row."},
    {20044, "There is no current row: no result set is being read."},
    {20047, "The connection to the server was lost (or closed): open a new one."},
    {20049, "A data conversion overflowed."},
    {20050, "The conversion syntax is not valid."},
    {20052, "The conversion is not supported."},
    {20056, "The connection is closed."},
    {20061, "The timestamp given is not valid."},
    {20065, "The row is not in the buffer."},
    {20092, "Too much text was sent with dbmoretext."},
    {20093, "There is no current row for the text timestamp."},
    {20094, "The column is neither text nor image."},
    {20100, "The connection is dead."},
    {20101, "The buffer is full: free it before more rows."},
    {20102, "The call is not allowed while results are pending."},
    {20112, "The maximum number of connections must be from 1 to 4096."},
    {20115, "Unknown option."},
    {20116, "This call is not supported."},
    {20133, "The connection is still busy."},
    {20169, "No text or image data to send."},
    {20176, "The remote procedure call could not be sent."},
    {20186, "dbrpcinit must come before dbrpcparam."},
};

static const char kUnknownError[] = "DB-Library reported an error.";

/* The text for `errnum`; a general text for numbers without one. dberrstr
 * itself (ServerNaming.cpp) names the server for the errors of dbopen. */
char* KivoFixedErrorText(int errnum);
char* KivoFixedErrorText(int errnum) {
    for (size_t i = 0; i < sizeof kErrorTexts / sizeof kErrorTexts[0]; ++i)
        if (kErrorTexts[i].number == errnum) return (char*)kErrorTexts[i].text;
    return (char*)kUnknownError;
}
