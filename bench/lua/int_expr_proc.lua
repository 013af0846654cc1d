local function Mix(n)
  local s = 0
  for i = 1, n do
    s = (s + i * 3 - (i // 2)) % 1000003
  end
  return s
end

print(Mix(5000000))
