-- The calculator's evaluation: the expression text is compiled afresh and run every time.
local text = "return 10 * math.sin(0.01) * (math.log(12.2/3+0.5) - math.sqrt(2))"
local r
for i = 1, 100000 do
  r = load(text)()
end
print(r)
