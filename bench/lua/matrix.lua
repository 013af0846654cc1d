local n = 200
local passes = 1
local a, b, c = {}, {}, {}
for i = 0, n - 1 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 0, n - 1 do
    a[i][j] = (i + j) * 0.5
    b[i][j] = (i - j) * 0.25
  end
end
for pass = 1, passes do
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local s = 0
      for k = 0, n - 1 do s = s + a[i][k] * b[k][j] end
      c[i][j] = s
    end
  end
end
local sum = 0
for i = 0, n - 1 do
  for j = 0, n - 1 do sum = sum + c[i][j] end
end
print(sum)
