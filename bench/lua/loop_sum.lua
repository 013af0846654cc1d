local i
local s
do
  s = 0
  for i = 1, 3000000 do
    s = s + i
  end
  print(s)
end
