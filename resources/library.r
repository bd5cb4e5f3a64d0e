# The client library's files and the plug-in's own options resource.

# The five files the plug-in loads, in this order, before it looks up the
# DB-Library functions. Every function is looked up in the first file: the
# project's DB-Library adapter, which adds what FreeTDS lacks and passes the
# rest on to FreeTDS. Files 2 to 5 are FreeTDS's DB-Library and the
# libraries it needs (TLS and Kerberos). All five must load.
STR# 13269 "Client library files"
1: libkivodblib.so
2: libsybdb.so.5
3: libgnutls.so.30
4: libgssapi_krb5.so.2
5: libkrb5.so.3

# The plug-in's options. Byte 1, CancelOnFlush: when not 0, discarding a
# connection's pending results cancels them in one call to dbcancel instead
# of reading through every remaining result set.
DATA 'SQL ' 13256 "Plug-in options"
01
END
