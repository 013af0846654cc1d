local i, n, x, r, t
do
  r = 0
  n = 0
  for i = 1, 100000 do
    x = i * 0.37
    r = r + math.floor(x * 100 + 0.5) / 100 + math.floor(math.sqrt(i) * 1000 + 0.5) / 1000
    t = tostring(i % 1000) .. '.25'
    r = r + tonumber(t) + math.tointeger(tonumber(tostring(i)))
    r = r + math.log(x, 10) + x ^ 0.5 + math.sqrt(x * x + 1) + math.max(x, 50) + (x * 0.01) ^ 2
    if x > 100 then n = n + 1 elseif x < 100 then n = n - 1 end
  end
  print(n)
  print(string.format("%.2f", r))
end
