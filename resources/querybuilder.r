# Words of the query builder and the SQL editor: the operators as the user
# sees them (13261) and as they are written into the WHERE clause (13262),
# and the keywords the SQL editor offers (13263).
#
# The operator's item number decides which value it takes: 1 to 8 one
# value, 9 and 10 none, 11 and 12 a list of values, 13 and 14 two bounds.
# Keep the three lists in the same operator order.

STR# 13261 "Operator names"
1: is equal to
2: is not equal to
3: is less than
4: is less than or equal to
5: is greater than
6: is greater than or equal to
7: matches the pattern
8: does not match the pattern
9: is empty (null)
10: is not empty (not null)
11: is one of
12: is none of
13: is between
14: is not between

# Items 1 to 14 are the operators in SQL, 15 and 16 the two connectors.
STR# 13262 "Operators in SQL"
1: =
2: <>
3: <
4: <=
5: >
6: >=
7: like
8: not like
9: is null
10: is not null
11: in
12: not in
13: between
14: not between
15: and
16: or

# Keywords and functions the SQL editor inserts at the insertion point.
STR# 13263 "SQL keywords"
1: select
2: distinct
3: from
4: where
5: and
6: or
7: not
8: like
9: in
10: between
11: is null
12: is not null
13: exists
14: group by
15: having
16: order by
17: asc
18: desc
19: union
20: count(*)
21: sum()
22: avg()
23: min()
24: max()
25: isnull()
26: convert()
27: upper()
28: lower()
29: substring()
30: datalength()
31: getdate()
32: datepart()
33: dateadd()
34: datediff()
