# Alerts shared by every part of the plug-in. ^0..^3 are the parameter texts
# the plug-in sets before showing an alert; button 1 is the default.

# The error alert: a client-library error or a plug-in message
# (^0 number, ^1 severity name, ^2 operating-system error, ^3 text).
ALERT 13267 "Error"
  bounds 0 0 420 150
  item 1 button 320 114 80 24 "OK"
  item 2 static 20 16 380 60 "^3"
  item 3 static 20 80 380 20 "Error ^0, severity ^1 (system error ^2)."
END

# The message alert: a message from the server
# (^0 message number, ^1 severity name, ^2 text).
ALERT 13268 "Server message"
  bounds 0 0 420 150
  item 1 button 320 114 80 24 "OK"
  item 2 static 20 16 380 60 "^2"
  item 3 static 20 80 380 20 "Server message ^0, severity ^1."
END

# The toolkit's information and question alerts (13257, 13258) are in
# toolkit.r, beside the lists their texts come from.
