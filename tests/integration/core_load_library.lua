-- SybLoadLibrary (command 120) with SYBASE set: the adapter and FreeTDS load,
-- and loading again succeeds without initialising DB-Library a second time.
local code = SybLoadLibrary()
assert(code == 1, "SybLoadLibrary with SYBASE set must return 1, got " .. tostring(code))
code = SybLoadLibrary()
assert(code == 1, "a second SybLoadLibrary must return 1, got " .. tostring(code))
assert(#host.alerts() == 0, "a successful load shows no alert")
