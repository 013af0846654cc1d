local sl = {}
local n = 200000
for i = 1, n do
  table.insert(sl, tostring((i * 7919) % 1000003))
end
local found = 0
for i = 1, n do
  if #sl[i] > 5 then found = found + 1 end
end
table.sort(sl)
local function find(t, s)
  local lo, hi = 1, #t
  while lo <= hi do
    local mid = (lo + hi) // 2
    local v = t[mid]
    if v < s then lo = mid + 1 elseif v > s then hi = mid - 1 else return true, mid end
  end
  return false, lo
end
for i = 1, n do
  local s = sl[i]
  if find(sl, s) then found = found + 1 end
end
print(found)
