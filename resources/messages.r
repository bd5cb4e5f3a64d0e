# Texts the user reads when something goes wrong: the plug-in's numbered
# messages (13264), the names of severities (13265), the progress lines of
# the message window (13257) and the texts of the two toolkit alerts
# (13258 for information, 13259 for questions).

# Plug-in messages 1001 to 1073: item = message number - 1000. Each text
# says what went wrong and what to do about it. The alert shows it beside
# the number and the severity; an error or message method receives it as
# its text argument. Numbers the plug-in does not raise today keep a
# general text so that every number in the range reads sensibly.
STR# 13264 "Plug-in messages"
1: The client library could not be loaded, so no command will run. Check that SYBASE is set and that the library files it needs are installed, then restart the host.
2: The server name is longer than 62 characters and was cut to 62. Give SybLogin a shorter server name.
3: The plug-in met an unexpected condition (1003). Try the command again; if it happens again, note what the program was doing.
4: SybCmd was given an empty text, so nothing was added to the command buffer. Pass the Transact-SQL text to send.
5: A table, field or database name holds a character (a quote, blank, bracket, semicolon, dot...) that cannot stand in a server statement, so nothing was sent. Rename it with letters, digits and _ only.
6: There was not enough memory, or the host refused the value, so the operation was not completed. Close connections you no longer need, free memory and try again.
7: A column has a server type that cannot be converted or written here, so its value was skipped. Choose another column, or convert it to another type in the statement.
8: A picture array cannot receive the rows of a link; it was left empty and the other bindings were filled. Bind an array of another type.
9: The plug-in met an unexpected condition (1009). Try the command again; if it happens again, note what the program was doing.
10: There was not enough memory to prepare the target arrays, so no row was fetched. Free memory or set a row limit, then try again.
11: Memory ran out while rows were stored into the arrays; the remaining rows were discarded and the arrays were not changed. Free memory or set a row limit.
12: The host refused the filled array, so that array keeps its previous contents. Check that the array still exists and has the expected type.
13: The tables or columns could not be read from the server. Check the connection, the current database and your permissions.
14: There was not enough memory to build the source code, so nothing was copied to the clipboard. Free memory and try again.
15: A binding was refused while the link was built; the link keeps the bindings made before it. Check the column and field names.
16: A value cannot be stored in a subtable field, so it was skipped. Bind the column to a field of another type.
17: The table could not be checked for a timestamp column, so the link was not created. Check that the table exists and that you may read its columns.
18: A timestamp column could not be added to the table, so the link was not created. Add one yourself, or ask the table's owner to allow it.
19: The procedure sp_Get1IndexQX failed, so the table's unique key is unknown and the link was not created. Install the procedure on the server and check the table name.
20: The table has no unique index, so its rows cannot be told apart: the link was created read-only. Add a unique index to update or delete rows through a link.
21: A link binds fields of one host table only; this field belongs to another table and was not bound. Bind fields of the first table, or variables.
22: The link has no connection to read from. Create the link again from an open connection or a login record.
23: The link has no bound columns. Bind at least one column with SybLinkBind before using the link.
24: There was not enough memory to remember the row just read, so it cannot be updated or deleted through the link. Free memory and read the row again.
25: A bound variable of this kind cannot receive fetched rows; it was skipped and the other bindings were filled. Bind an array of a supported type instead.
26: An array without addressable elements cannot receive fetched rows; it was skipped and the other bindings were filled. Bind an array of another type.
27: A bound variable of this kind cannot receive fetched rows; it was skipped and the other bindings were filled. Bind a one-dimensional array instead.
28: SybLinkFetchAll fills records and arrays only, but a simple variable is bound. Bind fields or arrays, or read one row at a time with SybLinkNextRow.
29: The link could not open its connection for writing. Check the server, the login and the number of connections the server allows.
30: The link's database could not be made current on its write connection. Check that the database exists and that you may use it.
31: This link is read-only, so rows cannot be updated or deleted through it. Create it as updatable, on a table with a unique index.
32: No row read through the link matches the current record or the row index. Read the row again (SybLinkNextRow or SybLinkFetchAll) before you change it.
33: Arrays are bound to this link, so the row to update or delete must be given by its index, 1 or more.
34: The plug-in met an unexpected condition (1034). Try the command again; if it happens again, note what the program was doing.
35: The plug-in met an unexpected condition (1035). Try the command again; if it happens again, note what the program was doing.
36: The plug-in met an unexpected condition (1036). Try the command again; if it happens again, note what the program was doing.
37: There was not enough memory to keep the WHERE clause, so the link now has none. Free memory and give the clause again.
38: No server list was found: SYBASE names no folder with INI/SQL.INI or interfaces, and neither $FREETDSCONF, ~/.freetds.conf nor /etc/freetds/freetds.conf names a server. Set SYBASE or FREETDSCONF.
39: The interfaces file could not be read to its end, so the list of servers may be incomplete. Check the file.
40: The list of databases could not be read from the server. Check the connection and your permissions.
41: The array has no data, so it could not be emptied or extended. Declare the array again before using it.
42: There was not enough memory to resize the array, so it was left unchanged. Free memory or keep the array smaller.
43: The value is longer than 151 characters and was cut. Use a shorter value, or write the clause in the SQL editor.
44: The columns of the table could not be read from the server. Check the table name, the connection and your permissions.
45: There was not enough memory to hand back the edited text, so the text is now empty. Free memory and edit it again.
46: The handle is not a login record: create one with SybLogin or SybLoginDialog before using it.
47: The connection is not open or is not a connection: open it with SybOpen before using it.
48: The handle is not a table link: create one with SybNewLink, SybLinkDialog or SybOpenLinkDocument before using it.
49: A required handle is empty, or is not the kind of handle the command takes (a query document, say). Pass a handle that the plug-in returned for this purpose, or a text that holds something.
50: The open transaction could not be committed while the link was freed; the link was freed all the same. Read the server's messages: the changes may be lost.
51: The row to delete was not found: someone changed or deleted it after it was read. Read the row again and repeat the delete if it is still wanted.
52: The delete reached more than one row, so the table's key does not single out rows. Check the table's unique index, and roll back if this was not intended.
53: The row was changed or deleted by someone else after it was read, so it was not updated. Read the row again and repeat the change.
54: The update reached more than one row, so the table's key does not single out rows. Check the table's unique index, and roll back if this was not intended.
55: A target is not an array that can receive rows (real, integer, long integer, date, text, picture, string or boolean), so nothing was fetched. Check the array names.
56: The host object does not have the expected kind: an array is needed here, or for SybMoreText a text or a picture. Check the name and its type.
57: The write connection uses another database than the link, so it is not used. Pass a connection on the link's database, or none.
58: The plug-in met an unexpected condition (1058). Try the command again; if it happens again, note what the program was doing.
59: The field reference names no field, or the field is neither a text nor a picture. Check the table and field names.
60: No field or variable has this name. Check the name, or create the variable before passing it.
61: The size is outside the data's length, or more than 32767 characters of text were asked for. Give a size that fits the data.
62: The source or target must be a text, a picture or a binary object. Pass a field or variable of one of these types.
63: There is no option of that number: options are numbered 1 to 6.
64: This option takes a number: give the digits 0 to 9 only, without a sign.
65: No database name was given. Pass the name of the database that holds the table.
66: The host has no method of that name, so the previous method stays in force. Check the method's name.
67: Option 4, the date text style, takes 0, 1 or 2.
68: The debug window could not be opened because the host could not start its process. Close a process you no longer need and try again.
69: A field or variable of this type (picture, subtable or a kind without a plain value) cannot be bound to a column. Bind one of another type.
70: The client library does not provide the function this command needs, so the command did nothing. Use another command or another client library.
71: Option 5, the date order, takes three of the letters d, m and y, such as mdy, dmy or ymd. The date order was not changed.
72: The column name is prefixed with a table other than the link's, so it was not bound. Write the column name alone or with the link's table.
73: The column's server type could not be learned (sp_GetTypeQX failed), so the value is treated as text. Check that the procedure is installed on the server.

# Severity names. The alerts show item <severity> for severities 0 to 12.
# Items run from 1, so item n names severity n; severity 0 has no item and
# its name reads as empty. No alert ever shows it: the error alert gets
# its severities from the client library, which starts at 1, and the
# message alert shows severities above 1 only. The names fit both the
# client library's error levels
# and the server's message levels, which share these numbers; 12 is the
# level of most plug-in messages.
STR# 13265 "Severity names"
1: Information
2: User error
3: Non-fatal error
4: Conversion error
5: Server error
6: Time-out
7: Program error
8: Resource shortage
9: Communication error
10: Fatal error or server notice
11: Internal error or missing object
12: Error

# Progress lines of the message window ("Msgs DBLib") while a host table's
# structure is exported. Items 4, 6 and 7 are followed by a table name, so
# they end with a blank. Items 1 to 3 are not shown today.
STR# 13257 "Progress messages"
4: Creating the server table for 
5: Looking for a server table of the same name...
6: Dropping the existing server table 
7: Creating the indexes of 

# Information alert: item <message number> is its text.
STR# 13258 "Information texts"
1: An object of this name exists on the server and is not a table, so it is not replaced. Rename the host table or the server object.
2: Your password cannot be remembered: no keyring (Secret Service) answered. You are logged in, but you will be asked for the password next time.
3: The link document ^1 could not be saved: ^2 (file system error ^3). Choose another folder or name, or make room, and save again.
4: The host table ^1 already exists, so the server table was not imported. Rename or delete the host table, then import again.
5: The debug log ^1 could not be written: ^2 (file system error ^3), so logging has stopped. Free some space or choose another folder, then start the log again.

# What a file system error means, for the information texts that name one
# (^2 of items 3 and 5 above). The plug-in maps each error code to an item; item 6
# stands for any other code.
STR# 13275 "File system errors"
1: the folder or the file does not exist
2: writing there is not allowed (no permission, or a read-only disk)
3: the disk is full
4: the disk could not be read or written
5: too many files are open
6: the file system refused the operation

# Question alert: item <message number> is its text; the first button
# answers yes.
STR# 13259 "Questions"
1: A table of this name already exists on the server. Replace it? Its rows will be lost.
2: A file of this name already exists and holds something else. Replace it?
