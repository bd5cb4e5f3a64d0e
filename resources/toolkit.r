# The dialog toolkit's two alerts. Their text is item <n> of a string list
# (messages.r): 13258 for the information alert 13257, 13259 for the
# question alert 13258, put in place of ^0. The toolkit centres them.

ALERT 13257 "Information"
  bounds 0 0 440 130
  item 1 button 336 90 88 26 "OK"
  item 2 static 20 18 404 64 "^0"
END

# Button 1 answers yes.
ALERT 13258 "Question"
  bounds 0 0 440 130
  item 1 button 336 90 88 26 "Yes"
  item 2 button 232 90 88 26 "No"
  item 3 static 20 18 404 64 "^0"
END
