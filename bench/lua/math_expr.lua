-- Frac, Int and Trunc of positive arguments are x - floor(x), floor(x), floor(x); Round is
-- floor(x + 0.5), the same for arguments that are never a half.
local count = 300000
local s = 0
for i = 1, count do
  local x = (i + 0.25) * 0.001
  s = s + math.sqrt(x) + math.exp(-x / 100) + math.log(x) + math.abs(math.sin(x)) * math.cos(x) +
      math.atan(x) + (x - math.floor(x)) + math.floor(x) + math.floor(x + 0.5) + math.floor(x)
end
print(s)
