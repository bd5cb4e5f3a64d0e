# Labels of the debug window's trace (13267). A trace line is made of
# these labels and the values of a command, error or message; the item
# numbers are fixed by the trace code, the words are ours.
#
# Leading labels end with ": " because the value follows on the same line;
# words that follow a number or a name start with a blank. Keep those
# blanks when editing. Items no trace line uses are left empty.
#
# Layout:
#   1-2      false, true                 3-7    handle lines and status words
#   10-38    labels of argument lines    15     start of every result line
#   39-40    headings of message and error blocks
#   41-46    result of SybExportStructure: item 42 - result
#            (1 created, 0 failed, -1 cancelled, -4 subtable fields left out)
#   47       invalid handle; also the status of SybConnectionStatus for -1
#   48-49    status of SybConnectionStatus: item 48 + status
#   52-53    steps of a link that the trace reports
#   54       target array
#   55-79    kind of a variable: item 55 + kind (kinds 0 to 24)
#   80-81    words around the table and field numbers of a field reference
#   82-111   further argument labels; 93 + n names option n, and items 98
#            and 99 are also the labels of option values and trace notes,
#            so options 5 and 6 show as those words
#
# A binary-object variable (kind 30) shows item 85, the type-token label:
# the kind labels stop at 79 and items 80 on have other uses.

STR# 13267 "Trace labels"
1: false
2: true
3: Handle: 
4: Connection 
5: Login record 
6:  busy
7:  available
10: Database: 
11: Table: 
12: Updatable: 
13: Use transactions: 
14: Connection 
15: Result: 
19: Command text: 
20: Column: 
21: Target: 
22: Option: 
23: Parameter: 
24: Number: 
25: Message number: 
26: State: 
27: Severity: 
28: Text: 
29: Error number: 
30: System error: 
31: Link: 
33: Row or element: 
34: Close connection: 
35: Where clause: 
36: Extra tables: 
37: Save point: 
38: Document: 
39: Server message
40: Client library error
41: table created
42: failed
43: cancelled
44: existing table kept
45: name taken by another object
46: table created without its subtable fields
47:  invalid handle
48: available
49: busy
52: Link: reading rows
53: Link: opening its write connection
54: Target array: 
55:   variable of kind 0
56:   real variable
57:   text variable
58:   variable of kind 3
59:   date variable
60:   undefined
61:   boolean variable
62:   variable of kind 7
63:   integer variable
64:   long integer variable
65:   picture variable
66:   time variable
67:   variable of kind 12
68:   variable of kind 13
69:   real array
70:   integer array
71:   long integer array
72:   date array
73:   text array
74:   picture array
75:   array without addressable elements
76:   string array
77:   boolean array
78:   variable of kind 23
79:   string variable
80:   table 
81: , field 
82: Host table number: 
83: Seconds: 
84: Compute id: 
85: Type token: 
86: Count: 
87: Text pointer: 
88: Timestamp: 
89: Log: 
90: Size: 
91: Table number: 
92: Table name: 
93: Option: 
94: 1 (open batch)
95: 2 (close batch)
96: 3 (row limit)
97: 4 (date text style)
98: Value: 
99: Note: 
100: Compact: 
101: Procedure: 
102: Options: 
103: Parameter: 
104: Parameter status: 
105: Return number: 
106: Server type: 
108: Status number: 
109: Row limit: 
110: Row limit: none
111: Batch: 
