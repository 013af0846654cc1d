local i
local x
do
  x = 0
  for i = 1, 2000000 do
    x = x + math.sin(i * 0.001) * 0.5
  end
  print(x)
end
