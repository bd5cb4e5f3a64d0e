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

# The host's list 8: items 214 and 215 are the host language's words for
# true and false (item 215 - flag).
STR# 8 "Host constants"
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
39:
40:
41:
42:
43:
44:
45:
46:
47:
48:
49:
50:
51:
52:
53:
54:
55:
56:
57:
58:
59:
60:
61:
62:
63:
64:
65:
66:
67:
68:
69:
70:
71:
72:
73:
74:
75:
76:
77:
78:
79:
80:
81:
82:
83:
84:
85:
86:
87:
88:
89:
90:
91:
92:
93:
94:
95:
96:
97:
98:
99:
100:
101:
102:
103:
104:
105:
106:
107:
108:
109:
110:
111:
112:
113:
114:
115:
116:
117:
118:
119:
120:
121:
122:
123:
124:
125:
126:
127:
128:
129:
130:
131:
132:
133:
134:
135:
136:
137:
138:
139:
140:
141:
142:
143:
144:
145:
146:
147:
148:
149:
150:
151:
152:
153:
154:
155:
156:
157:
158:
159:
160:
161:
162:
163:
164:
165:
166:
167:
168:
169:
170:
171:
172:
173:
174:
175:
176:
177:
178:
179:
180:
181:
182:
183:
184:
185:
186:
187:
188:
189:
190:
191:
192:
193:
194:
195:
196:
197:
198:
199:
200:
201:
202:
203:
204:
205:
206:
207:
208:
209:
210:
211:
212:
213:
214: True
215: False

# The host's list 42: item 2 opens and item 4 closes the test that the
# copied source code puts around the link's bindings.
STR# 42 "Host control words"
1:
2: If (
3:
4: End if
