local function Calls(count)
  local x = 0
  local n = 0
  for i = 1, count do
    x = x + math.sin(i) + math.cos(i) + math.sqrt(i) + math.exp(-i * 0.00001) + math.log(i) + math.abs(-i)
    n = n + math.floor(math.sqrt(i) + 0.5) + math.floor(math.log(i) * 10)
    local s = tostring(i)
    n = n + #s + (string.find(s, '9', 1, true) or 0) + #string.sub(s, 2, 4)
  end
  print(n)
  print(x)
end

Calls(300000)
