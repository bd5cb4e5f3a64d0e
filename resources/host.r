# Host-language texts: the names of the host's field types (13266), the
# variable prefixes (13268 and the host's list 104), and the host words the
# link dialog uses in the source code it copies (the host's lists 8 and 42).

# Field type names, item = field type code + 1 (alpha is code 0, binary
# object code 30). Codes the host does not use read "Other".
STR# 13266 "Field type names"
1: Alpha
2: Real
3: Text
4: Picture
5: Date
6: Other
7: Boolean
8: Subtable
9: Integer
10: Long integer
11: Other
12: Time
13: Other
14: Other
15: Other
16: Other
17: Other
18: Other
19: Other
20: Other
21: Other
22: Other
23: Other
24: Other
25: Other
26: Other
27: Other
28: Other
29: Other
30: Other
31: Binary object

# Variable prefixes. A variable whose name starts with one of them is an
# interprocess variable: the plug-in passes the rest of the name to the
# host's prefixed-variable services. Neither prefix may be empty, since an
# empty prefix would match every name. Item 1 of 13268 is the prefix typed
# on every keyboard, item 39 of the host's list 104 the classic lozenge.
STR# 13268 "Variable prefix"
1: <>

# The host's list 104: only item 39 is read by the plug-in.
STR# 104 "Host variable prefix"
39: ◊

# The host's list 8: items 214 and 215 are the host language's words for
# true and false (item 215 - flag); kivohost's language is Lua.
STR# 8 "Host constants"
214: true
215: false

# The host's list 42: item 2 opens and item 4 closes the test that the
# copied source code puts around the link's bindings (Lua's "if ... end").
STR# 42 "Host control words"
2: if 
4: end
