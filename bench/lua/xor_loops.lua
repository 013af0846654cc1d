local i, j, c
do
  c = 0
  for i = 1, 600 do
    for j = 0, 9999 do
      if ((i ~ j) & 3) == 0 then c = c + 1 end
    end
  end
  print(c)
end
