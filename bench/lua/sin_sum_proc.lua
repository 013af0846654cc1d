local function SinSum(n)
  local x = 0
  for i = 1, n do
    x = x + math.sin(i * 0.001) * 0.5
  end
  return x
end

print(SinSum(2000000))
