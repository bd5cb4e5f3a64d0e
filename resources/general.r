# The plug-in's general list (13260): dialog words, prompts, file names and
# the pieces of the host-language source code that the link dialog copies
# to the clipboard. Items no part of the plug-in reads are left empty.
#
#   1        label of the query builder's operator list
#   2-9      source-code pieces (in kivohost's Lua) of the link dialog's
#            "copy source" button; names are written as Lua strings:
#              2 + "database" + ", " + "table" + ", " + true/false + ", " + true/false + ", 0)"
#              host list 42 item 2, then 3      (the test around the bindings)
#              4 + "column" + ", " + "field" + ")"   (one line per binding)
#              8 + "key column" + ", " + "key target" + ")"
#              5 starts the clause text, 6 each following piece, 7 ends it;
#              9 + character code + ")" writes a quote, backslash or return,
#              joined to its neighbours with ".."
#   10, 11   the two connectors; item 10 also joins the bounds of a range,
#            and it is written into the SQL text, so it stays "and"
#   12       prompt when a link document is saved; 24 its proposed name
#   14, 15   titles of the query builder's parentheses button
#   22       about box, followed by the version text
#   23       name of the debug window's process
#   26       prompt when the trace log is started
#   28, 29   the settings file's name (29 for host version 6 and later)

STR# 13260 "General texts"
1: Operators
2: vLink = SybNewLink(vConnection, 
3: vLink ~= 0 then
4:   SybLinkBind(vLink, 
5:   SybLinkWhere(vLink, 
6:     .. 
7:     , "")
8:   SybLinkKey(vLink, 
9: string.char(
10: and
11: or
12: Save the link document as:
14: Add parentheses
15: Remove parentheses
22: KivoPack, the DB-Library plug-in, version 
23: DB-Library trace
24: Untitled link
26: Save the trace log as:
28: KivoPack Settings
29: kivopack-settings.rsrc
