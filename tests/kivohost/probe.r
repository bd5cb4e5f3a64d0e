# The host's variable prefixes for kivohost's tests: "<>" (item 1 of 13268)
# and the lozenge (item 39 of the host's list 104).
STR# 13268 "Variable prefix"
1: <>

STR# 104 "Host variable prefix"
1:
2:
3:
4:
5:
6:
7:
8:
9:
10:
11:
12:
13:
14:
15:
16:
17:
18:
19:
20:
21:
22:
23:
24:
25:
26:
27:
28:
29:
30:
31:
32:
33:
34:
35:
36:
37:
38:
39: ◊
