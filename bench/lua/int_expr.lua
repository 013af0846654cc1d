local i, s
do
  s = 0
  for i = 1, 5000000 do
    s = (s + i * 3 - (i // 2)) % 1000003
  end
  print(s)
end
