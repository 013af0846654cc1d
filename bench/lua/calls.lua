local function Add(a, b)
  return a + b
end

local i, r
do
  for i = 1, 200000 do
    r = Add(i, 2)
  end
  print(r)
end
