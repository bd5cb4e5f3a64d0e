# Structure transfer: the export choice dialog (13265: a host table and a
# server database), the import choice dialog (13273: a server table or
# view), the menus their pop-ups show (filled at run time), and the message
# window that reports an export's progress. Item numbers the plug-in relies
# on: 1 OK, 2 Cancel; export 4 host table, 6 database; import 3 table.

DIALOG 13265 "Export structure"
  title "Export a table's structure"
  kind movable
  bounds 0 0 440 170
  item 1 button 332 124 88 26 "Export"
  item 2 button 228 124 88 26 "Cancel"
  item 3 static 20 24 140 22 "Host table:"
  item 4 popup 166 20 254 28 menu=13265
  item 5 static 20 66 140 22 "Server database:"
  item 6 popup 166 62 254 28 menu=13267
END

DIALOG 13273 "Import structure"
  title "Import a table's structure"
  kind movable
  bounds 0 0 440 130
  item 1 button 332 84 88 26 "Import"
  item 2 button 228 84 88 26 "Cancel"
  item 3 popup 166 20 254 28 menu=13264
  item 4 static 20 24 140 22 "Server table:"
END

# Menu 13264 (server tables and views) and 13265 (host tables) are the
# link dialog's pop-ups too.
MENU 13264 "Server tables"
  title "Server table"
END

MENU 13265 "Host tables"
  title "Host table"
END

MENU 13267 "Server databases"
  title "Database"
END

# The message window ("Msgs DBLib"): its kind and title; the plug-in places
# it below the menu bar, 35 pixels high and at most 512 wide.
WINDOW 13274 "Message window"
  title "Msgs DBLib"
  kind nogrow
  bounds 15 95 512 35
END
