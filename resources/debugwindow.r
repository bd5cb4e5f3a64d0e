# The debug window: its window template, its menu bar and three menus, the
# severity dialog of the options menu, the about box of the first menu and
# the version shown there. The item numbers are fixed by the window's code;
# the words and the layouts are ours.
#
# Menus (item numbers matter):
#   13256 first menu    1 about box; the platform's accessories follow (none on Linux)
#   13257 file menu     1 start log, 2 stop log, 3 clear, 5 page set-up,
#                       6 print, 8 close (4 and 7 are separators)
#   13258 options menu  1-5 the trace switches (checked when on),
#                       6 severity dialog, 7 all off, 8 all on

WINDOW 13256 "Debug window"
  title "DB-Library Trace"
  kind zoom
  bounds 40 60 560 420
  closebox
END

MENUBAR 13256 "Debug window menus"
  menus 13256 13257 13258
END

MENU 13256 "Debug window first menu"
  title "KivoPack"
  item "About KivoPack..."
END

MENU 13257 "Debug window file menu"
  title "File"
  item "Start Log..."
  item "Stop Log"
  item "Clear"
  separator
  item "Page Setup..."
  item "Print..."
  separator
  item "Close"
END

MENU 13258 "Debug window options menu"
  title "Options"
  item "Arguments"
  item "Results"
  item "Client-Library Errors"
  item "Server Messages"
  item "Status Number"
  item "Severity Threshold..."
  item "All Off"
  item "All On"
END

# Severity threshold: item 4 + t is the radio button of threshold t.
# Client-library errors have severities 1 to 11; server messages 0 to 9
# are information, 10 is a status note, 11 to 16 are errors in the
# program's statements and 17 and above are problems of the server.
DIALOG 13270 "Severity threshold"
  title "Severity Threshold"
  kind movable
  bounds 0 0 364 262
  item 1 button 272 222 76 24 "OK"
  item 2 button 184 222 76 24 "Cancel"
  item 3 static 16 12 332 36 "Lowest severity of errors and messages to trace:"
  item 4 radio 24 56 96 20 "0 (all)"
  item 5 radio 24 80 96 20 "1"
  item 6 radio 24 104 96 20 "2"
  item 7 radio 24 128 96 20 "3"
  item 8 radio 24 152 96 20 "4"
  item 9 radio 24 176 96 20 "5"
  item 10 radio 136 56 96 20 "6"
  item 11 radio 136 80 96 20 "7"
  item 12 radio 136 104 96 20 "8"
  item 13 radio 136 128 96 20 "9"
  item 14 radio 136 152 96 20 "10"
  item 15 radio 136 176 96 20 "11"
  item 16 radio 248 56 96 20 "12"
  item 17 radio 248 80 96 20 "13"
  item 18 radio 248 104 96 20 "14"
  item 19 radio 248 128 96 20 "15"
  item 20 radio 248 152 96 20 "16"
  item 21 radio 248 176 96 20 "17"
END

# About box: item 2 receives item 22 of list 13260 and the short version;
# the plug-in's picture stands beside the texts.
DIALOG 13272 "About KivoPack"
  title "About KivoPack"
  kind movable
  bounds 0 0 372 128
  item 1 button 280 88 76 24 "OK"
  item 2 static 64 16 292 40 ""
  item 3 static 64 56 292 20 "DB-Library commands for the host's language."
  item 4 picture 16 18 32 32 disabled id=13272
END

# The plug-in's picture: a database drum. Magenta takes the button-face colour.
PICTURE 13272 "KivoPack picture"
  size 32 32
  colour . FF00FF
  colour k 1E3A5F
  colour l A9CBF0
  colour b 3F7CC4
  colour h 6FA0DC
  colour m 3A73B8
  colour d 3468AA
  row "................................"
  row "................................"
  row "................................"
  row "........kkkkkkkkkkkkkkkk........"
  row "......kkllllllllllllllllkk......"
  row "....kkllllllllllllllllllllkk...."
  row "....kllllllllllllllllllllllk...."
  row "...kkllllllllllllllllllllllkk..."
  row "...kkkllllllllllllllllllllkkk..."
  row "...kbbkkllllllllllllllllkkbbk..."
  row "...kbbhhkkkkkkkkkkkkkkkkbbbbk..."
  row "...kbbhhbbbbbbbbbbbbbbbbbbbbk..."
  row "...kbbhhbbbbbbbbbbbbbbbbbbbbk..."
  row "...kbbhhbbbbbbbbbbbbbbbbbbbbk..."
  row "...kkbhhbbbbbbbbbbbbbbbbbbbkk..."
  row "...kbkkhbbbbbbbbbbbbbbbbbkkbk..."
  row "...kbbhkkkbbbbbbbbbbbbkkkbbbk..."
  row "...kbbhhbbkkkkkkkkkkkkbbbbbbk..."
  row "...kmmhhmmmmmmmmmmmmmmmmmmmmk..."
  row "...kmmhhmmmmmmmmmmmmmmmmmmmmk..."
  row "...kkmhhmmmmmmmmmmmmmmmmmmmkk..."
  row "...kmkkhmmmmmmmmmmmmmmmmmkkmk..."
  row "...kmmhkkkmmmmmmmmmmmmkkkmmmk..."
  row "...kmmhhmmkkkkkkkkkkkkmmmmmmk..."
  row "...kddhhddddddddddddddddddddk..."
  row "....kdhhdddddddddddddddddddk...."
  row "....kkhhddddddddddddddddddkk...."
  row "......kkddddddddddddddddkk......"
  row "........kkkkkkkkkkkkkkkk........"
  row "................................"
  row "................................"
  row "................................"
END

VERSION 13256 "KivoPack version"
  number 1.0.0
  short "1.0"
  long "1.0, KivoPack DB-Library plug-in"
END
