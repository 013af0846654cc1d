local words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron "
local text = ""
while #text < 35000 do text = text .. words end
local count, letters, longest = 0, 0, ""
local passes = 4
for pass = 1, passes do
  local start = 0
  local n = #text
  for i = 1, n do
    if string.sub(text, i, i) == " " then
      if start > 0 then
        local w = string.sub(text, start, i - 1)
        count = count + 1
        letters = letters + #w
        if #w > #longest then longest = w end
        start = 0
      end
    elseif start == 0 then
      start = i
    end
  end
end
print(count)
print(letters)
print(longest)
