local function Count(n)
  local c = 0
  for i = 1, n do
    for j = 0, 9999 do
      if ((i ~ j) & 3) == 0 then c = c + 1 end
    end
  end
  return c
end

print(Count(600))
