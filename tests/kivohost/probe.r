# The host's variable prefixes for kivohost's tests: "<>" (item 1 of 13268)
# and the lozenge (item 39 of the host's list 104).
STR# 13268 "Variable prefix"
1: <>

STR# 104 "Host variable prefix"
39: ◊
