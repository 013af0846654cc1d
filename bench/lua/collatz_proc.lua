local function Steps(times)
  local s = 0
  for k = 1, times do
    for n = 1, 9999 do
      local x = n
      while x ~= 1 do
        if x % 2 == 0 then x = x // 2 else x = 3 * x + 1 end
        s = s + 1
      end
    end
  end
  return s
end

print(Steps(5))
