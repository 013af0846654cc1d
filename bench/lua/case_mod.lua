local i, a, b, c, d, e
do
  a = 0; b = 0; c = 0; d = 0; e = 0
  for i = 1, 3000000 do
    local m = i % 5
    if m == 0 then a = a + 1
    elseif m == 1 then b = b + 2
    elseif m == 2 then c = c + 3
    elseif m == 3 then d = d + 4
    elseif m == 4 then e = e - 1
    end
  end
  print(a + b + c + d + e)
end
