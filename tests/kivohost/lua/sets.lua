-- Sets and selections: HostCreateSet, HostAddToSet with a set reference in
-- and out at 266, HostUseSet making the set the current selection, and
-- HostClearSet; the row-set protocol of the plug-in's row loops.
package.path = arg[0]:match("(.*/)") .. "?.lua;" .. package.path
local P = require("probe")
local hb, svc, B = P.hb, P.svc, P.BLOCK

host.table("Rows", {{name = "N", type = "longint"}})
host.table("Other", {{name = "X", type = "real"}})
for i = 1, 5 do
  host.new_record("Rows")
  host.set_field("[Rows]N", i)
  host.save_record("Rows")
end
local all = host.selection("Rows")
P.eq(#all, 5, "saved records are in the selection")

local function setCall(service, name, ref, tableNumber)
  P.block(name)
  P.put(B, hb.Table, 2, tableNumber or 1)
  P.put(B, hb.Pointer, 4, ref or 0)
  return P.call(service)
end

P.eq(setCall(svc.CreateSet, "zzDBSet"), 0, "HostCreateSet")
local ref = 0
for _, i in ipairs({4, 2, 4}) do
  host["goto"]("Rows", all[i])
  P.eq(setCall(svc.AddToSet, ref == 0 and "zzDBSet" or "", ref), 0, "HostAddToSet record " .. i)
  local out = P.i32(B, hb.Pointer)
  if out == 0 then error("HostAddToSet must return a set reference at 266") end
  if ref ~= 0 then P.eq(out, ref, "the same reference on later calls") end
  ref = out
end
P.eq(setCall(svc.UseSet, "zzDBSet"), 0, "HostUseSet")
P.list(host.selection("Rows"), {all[2], all[4]}, "the set is the selection, in record order, each record once")
P.eq(host.field("[Rows]N"), 2, "its first record is current")
if setCall(svc.UseSet, "zzDBSet", 0, 2) == 0 then error("a set of another table must not be used") end
P.eq(setCall(svc.ClearSet, "zzDBSet"), 0, "HostClearSet")
if setCall(svc.UseSet, "zzDBSet") == 0 then error("a cleared set is gone") end
if setCall(svc.AddToSet, "", ref) == 0 then error("the reference of a cleared set is stale") end

-- The row loop: CreateRowSet; per row CreateRecord, field values, SaveRecord,
-- AddRecordToRowSet; then UseRowSet and ClearRowSet.
P.eq(setCall(svc.CreateSet, "zzDBSet"), 0, "CreateRowSet")
ref = 0
for value = 10, 12 do
  P.block(); P.put(B, hb.Table, 2, 1); P.put(B, hb.RecordFlag, 2, 0)
  P.eq(P.call(svc.CreateRecord), 0, "CreateRecord")
  P.block(); P.put(B, hb.Table, 2, 1); P.put(B, hb.Field, 2, 1)
  P.call(svc.GetFieldValue)
  P.put(B, hb.Long, 4, value)
  P.eq(P.call(svc.SetFieldValue), 0, "field value")
  P.block(); P.put(B, hb.Table, 2, 1); P.put(B, hb.RecordFlag, 2, 0)
  P.eq(P.call(svc.SaveRecord), 0, "SaveRecord")
  P.eq(setCall(svc.AddToSet, ref == 0 and "zzDBSet" or "", ref), 0, "AddRecordToRowSet")
  ref = P.i32(B, hb.Pointer)
end
P.eq(setCall(svc.UseSet, "zzDBSet"), 0, "UseRowSet")
setCall(svc.ClearSet, "zzDBSet")
local selected = host.selection("Rows")
P.eq(#selected, 3, "the new rows are the selection")
for i, n in ipairs(selected) do
  host["goto"]("Rows", n)
  P.eq(host.field("[Rows]N"), 9 + i, "row " .. i)
end

-- An unsaved record cannot go into a set.
setCall(svc.CreateSet, "s")
host.new_record("Rows")
if setCall(svc.AddToSet, "s", 0) == 0 then error("an unsaved record must not be added") end
print("sets ok")
