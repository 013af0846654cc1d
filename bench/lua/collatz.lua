local k, n, x, steps
do
  steps = 0
  for k = 1, 5 do
    for n = 1, 9999 do
      x = n
      while x ~= 1 do
        if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end
        steps = steps + 1
      end
    end
  end
  print(steps)
end
