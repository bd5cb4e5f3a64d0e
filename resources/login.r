# The login dialog (command 3): a server from the interfaces file, the user
# name and the password, and whether to remember them. The plug-in relies
# on these item numbers: 1 OK, 2 Cancel, 4 the server pop-up (menu 13263,
# filled at run time), 6 the user name, 8 the password (masked), 10 and 11
# the two remember boxes.

DIALOG 13256 "Login"
  title "Log in to a server"
  kind movable
  bounds 0 0 420 250
  item 1 button 312 204 88 26 "OK"
  item 2 button 208 204 88 26 "Cancel"
  item 3 static 20 22 110 22 "Server:"
  item 4 popup 136 18 264 28 menu=13263
  item 5 static 20 64 110 22 "User name:"
  item 6 edit 136 62 264 26
  item 7 static 20 102 110 22 "Password:"
  item 8 edit 136 100 264 26
  item 9 static 20 140 110 22 "Remember:"
  item 10 check 136 138 264 24 "My user name"
  item 11 check 136 164 264 24 "My password (in the keyring)"
END

MENU 13263 "Servers"
  title "Server"
END
