# The link dialog (command 65). The plug-in relies on these item numbers:
# 1 OK, 2 Cancel, 3 the query builder, 4 save and 5 load a link document,
# 7 the server table pop-up (menu 13264) and 9 the host table pop-up (menu
# 13265), both filled at run time, 10 the column list, 11 the host field
# list, 12 Bind, 14 the binding list, 15 Unbind, 16 "Updatable", 17 copy
# the source code, 18 "Use transactions". The left edges of the headings
# 19 and 20 set where the lists 10 and 11 draw their second column.

DIALOG 13259 "Table link"
  title "Link a host table to a server table"
  kind movable
  bounds 0 0 760 560
  item 1 button 656 518 88 26 "OK"
  item 2 button 556 518 88 26 "Cancel"
  item 3 button 16 472 150 26 "Query builder..."
  item 4 button 16 518 100 26 "Save..."
  item 5 button 124 518 100 26 "Load..."
  item 6 static 16 12 200 20 "Server table:"
  item 7 popup 16 34 352 28 menu=13264
  item 8 static 392 12 200 20 "Host table:"
  item 9 popup 392 34 352 28 menu=13265
  item 10 user 16 94 352 184
  item 11 user 392 94 352 184
  item 12 button 330 288 100 26 "Bind"
  item 13 static 16 322 420 20 "Bindings (server column and host field):"
  item 14 user 16 344 728 116
  item 15 button 178 472 100 26 "Unbind"
  item 16 check 300 474 120 24 "Updatable"
  item 17 button 586 472 158 26 "Copy source code"
  item 18 check 428 474 150 24 "Use transactions"
  item 19 static 196 72 150 20 "Type"
  item 20 static 572 72 150 20 "Type"
  item 21 static 16 72 170 20 "Server column"
  item 22 static 392 72 170 20 "Host field"
END
