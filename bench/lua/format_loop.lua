local count = 100000
local total = 0
local s
for i = 1, count do
  s = string.format("%d: %.3f %s", i, i / 7, "x")
  total = total + #s
end
print(total)
print(s)
