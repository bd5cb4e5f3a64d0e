# Dialogs of the query builder, its condition values and the SQL editor.
# The plug-in relies on the item numbers given in each block's comment;
# "^0" and "^1" in a prompt stand for the column and the operator.

# One value (operators 1 to 8): 1 OK, 2 Cancel, 3 prompt, 4 the value.
DIALOG 13261 "Condition value"
  title "Condition value"
  kind movable
  bounds 0 0 380 140
  item 1 button 276 100 88 26 "OK"
  item 2 button 176 100 88 26 "Cancel"
  item 3 static 16 12 348 40 "Value of ^0 (^1):"
  item 4 edit 16 56 348 26
END

# A range (operators 13 and 14): 1 OK, 2 Cancel, 3 prompt, 4 and 5 the bounds.
DIALOG 13262 "Condition range"
  title "Condition range"
  kind movable
  bounds 0 0 380 176
  item 1 button 276 136 88 26 "OK"
  item 2 button 176 136 88 26 "Cancel"
  item 3 static 16 12 348 40 "Bounds of ^0 (^1):"
  item 4 edit 76 56 288 26
  item 5 edit 76 94 288 26
  item 6 static 16 58 56 22 "From:"
  item 7 static 16 96 56 22 "To:"
END

# A list of values (operators 11 and 12): 1 OK, 2 Cancel, 3 the value being
# typed, 4 the values so far (a list), 5 Add, 6 Remove, 7 prompt.
DIALOG 13263 "Condition values"
  title "Condition values"
  kind movable
  bounds 0 0 380 300
  item 1 button 276 260 88 26 "OK"
  item 2 button 176 260 88 26 "Cancel"
  item 3 edit 16 56 248 26
  item 4 user 16 92 248 152
  item 5 button 276 56 88 26 "Add"
  item 6 button 276 92 88 26 "Remove"
  item 7 static 16 12 348 40 "Values of ^0 (^1); Tab adds the value typed:"
END

# The SQL editor: 1 OK, 2 Cancel, 3 the text area (user item), 4 its scroll
# bar, 7 the table pop-up (menu 13270, filled at run time), 8 the column
# list, 10 the keyword list (user items), 11 Revert.
DIALOG 13264 "SQL editor"
  title "SQL editor"
  kind movable
  bounds 0 0 620 420
  item 1 button 516 380 88 26 "OK"
  item 2 button 416 380 88 26 "Cancel"
  item 3 user 16 16 400 348
  item 4 scrollbar 416 16 16 348 value=0 min=0 max=0
  item 5 static 448 14 156 20 "Table:"
  item 6 static 448 72 156 20 "Columns (double-click):"
  item 7 popup 448 36 156 28 menu=13270
  item 8 user 448 94 156 124
  item 9 static 448 222 156 20 "Keywords (double-click):"
  item 10 user 448 244 156 120
  item 11 button 16 380 88 26 "Revert"
END

MENU 13270 "SQL editor tables"
  title "Table"
END

# The query builder. 13260 (the link dialog's) shows the WHERE clause as it
# is built; 13269 (command 85's) does not. Items: 1 OK, 2 Cancel, 3 SQL
# editor, 4 parentheses (titles in list 13260), 5 delete, 6 the condition
# list, 7 its heading, 8 the table's name and 10 the operators' heading
# (drawn framed), 9 the column list, 11 the operator list, 12 and 13 the
# two connectors, 14 a hint whose lower right corner places the value
# dialogs, 15 the clause preview, 16 its heading, 17 its scroll bar,
# 18 the key condition.
DIALOG 13260 "Query builder"
  title "Query builder"
  kind movable
  bounds 0 0 700 508
  item 1 button 596 466 88 26 "OK"
  item 2 button 496 466 88 26 "Cancel"
  item 3 button 332 306 140 26 "SQL editor..."
  item 4 button 152 272 164 26 "Add parentheses"
  item 5 button 16 306 136 26 "Delete"
  item 6 user 16 40 300 220
  item 7 static 16 16 300 20 "Conditions (shift-click for a run):"
  item 8 user 332 12 140 24
  item 9 user 332 40 140 220
  item 10 user 484 12 200 24
  item 11 user 484 40 200 220
  item 12 button 16 272 60 26 "and"
  item 13 button 84 272 60 26 "or"
  item 14 static 332 268 352 34 "Double-click a column, then an operator."
  item 15 user 16 368 652 82
  item 16 static 16 344 300 20 "WHERE clause:"
  item 17 scrollbar 668 368 16 82 value=0 min=0 max=0
  item 18 button 160 306 156 26 "Key condition..."
END

DIALOG 13269 "Query builder"
  title "Query builder"
  kind movable
  bounds 0 0 700 392
  item 1 button 596 350 88 26 "OK"
  item 2 button 496 350 88 26 "Cancel"
  item 3 button 332 306 140 26 "SQL editor..."
  item 4 button 152 272 164 26 "Add parentheses"
  item 5 button 16 306 136 26 "Delete"
  item 6 user 16 40 300 220
  item 7 static 16 16 300 20 "Conditions (shift-click for a run):"
  item 8 user 332 12 140 24
  item 9 user 332 40 140 220
  item 10 user 484 12 200 24
  item 11 user 484 40 200 220
  item 12 button 16 272 60 26 "and"
  item 13 button 84 272 60 26 "or"
  item 14 static 332 268 352 34 "Double-click a column, then an operator."
  item 15 user 0 0 0 0
  item 16 static 0 0 0 0
  item 17 user 0 0 0 0
  item 18 button 160 306 156 26 "Key condition..."
END

# The key condition: 1 OK, 2 Cancel, 4 the column pop-up (menu 13268,
# filled at run time), 6 the host field or variable.
DIALOG 13266 "Key condition"
  title "Key condition"
  kind movable
  bounds 0 0 400 190
  item 1 button 296 150 88 26 "OK"
  item 2 button 196 150 88 26 "Cancel"
  item 3 static 16 14 368 20 "Key column:"
  item 4 popup 16 36 368 28 menu=13268
  item 5 static 16 74 368 20 "equals the host field or variable:"
  item 6 edit 16 96 368 26
END

MENU 13268 "Key columns"
  title "Column"
END
