-- SybLoadLibrary without SYBASE: -108, and after the failed load every
-- command is ignored, command 120 included (its result slot stays untouched).
local code = SybLoadLibrary()
assert(code == -108, "without SYBASE SybLoadLibrary must return -108, got " .. tostring(code))
assert(kivo.call(120) == nil, "after a failed load command 120 must leave its result untouched")
assert(#host.alerts() == 0, "command 120 reports no message itself")
