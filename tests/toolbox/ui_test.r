# Resources of the user-interface tests: a dialog with every item kind, two
# alerts, menus and a menu bar, a window, a picture and a version.
DIALOG 500 "Every item"
  title "Every item"
  kind movable
  bounds 100 80 300 200
  item 1 button 210 160 80 20 "OK"
  item 2 button 120 160 80 20 "Cancel"
  item 3 static 10 10 80 16 "Server:"
  item 4 popup 90 8 200 20 menu=600
  item 5 edit 90 36 200 20 "first"
  item 6 edit 90 62 200 20
  item 7 check 10 90 150 18 "Remember"
  item 8 radio 160 90 130 18 "Choice"
  item 9 user 10 112 120 44
  item 10 picture 140 112 4 2 id=700
  item 11 static 140 130 60 16 disabled "Disabled"
END

ALERT 501 "Question"
  bounds 0 0 300 100
  item 1 button 210 70 80 20 "Yes"
  item 2 button 120 70 80 20 "No"
  item 3 static 10 10 280 50 "^0 and ^1, then ^3"
END

ALERT 502 "Note"
  bounds 0 0 300 100
  item 1 button 210 70 80 20 "OK"
  item 2 static 10 10 280 50 "^0"
END

MENU 600 "Servers"
  title "Servers"
  item "alpha"
  item "beta" disabled
  item "gamma"
END

MENU 601 "File"
  title "File"
  item "Open…" key=O
  separator
  item "Close" key=W
END

MENU 602 "Options"
  title "Options"
  item "Arguments" checked
  item "Results"
END

MENUBAR 610 "Bar"
  menus 601 602
END

WINDOW 620 "Document"
  title "A document"
  kind zoom
  bounds 40 60 400 300
  closebox
END

PICTURE 700 "Magenta"
  size 4 2
  colour m FF00FF
  colour k 000000
  row "mmkk"
  row "kkmm"
END

VERSION 630 "Version"
  number 1.2.3
  short "1.2.3"
  long "Version 1.2.3, a test"
END
