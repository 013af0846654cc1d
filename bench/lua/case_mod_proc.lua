local function Classify(n)
  local a, b, c, d, e = 0, 0, 0, 0, 0
  for i = 1, n do
    local m = i % 5
    if m == 0 then a = a + 1
    elseif m == 1 then b = b + 2
    elseif m == 2 then c = c + 3
    elseif m == 3 then d = d + 4
    elseif m == 4 then e = e - 1
    end
  end
  return a + b + c + d + e
end

print(Classify(3000000))
