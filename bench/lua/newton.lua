local function newtonSqrt(a)
  local x, prev = a, nil
  repeat
    prev = x
    x = (x + a / x) / 2
  until math.abs(x - prev) < 0.000000001
  return x
end

local function f(x)
  return 1 / (1 + x * x)
end

local function simpson(a, b, n)
  local h = (b - a) / n
  local s = f(a) + f(b)
  for k = 1, n - 1, 2 do s = s + 4 * f(a + k * h) end
  for k = 2, n - 2, 2 do s = s + 2 * f(a + k * h) end
  return s * h / 3
end

local count = 100000
local total = 0
for i = 1, count do total = total + newtonSqrt(i) end
print(total)
print(simpson(0, 10, count * 10))
