-- ByRef parameters are the results of the function; the Select Case an if chain.
local function weight(k)
  local r = k % 4
  if r == 0 then return k * 2
  elseif r == 1 then return k + 0.5
  elseif r == 2 then return k - 3
  else return k / 4 end
end

local function accumulate(total, amount, tag)
  total = total + amount
  if amount > 1000 then
    tag = "big"
  else
    tag = "small"
  end
  return total, tag
end

local count = 1000000
local total, tag, text, n = 0, "", nil, 0
for i = 1, count do
  total, tag = accumulate(total, weight(i), tag)
  if i % 1000 == 0 then
    text = "n" .. i .. ":" .. tag
    n = n + #text
  end
end
print(total)
print(n)
print(text)
