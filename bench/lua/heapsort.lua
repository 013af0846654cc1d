local n = 100000
local a = {}

local function sift(first, last)
  local root = first
  while root * 2 + 1 <= last do
    local child = root * 2 + 1
    if child < last then
      if a[child] < a[child + 1] then child = child + 1 end
    end
    if a[root] < a[child] then
      a[root], a[child] = a[child], a[root]
      root = child
    else
      root = last
    end
  end
end

local function heapSort(count)
  local first = (count - 2) // 2
  while first >= 0 do
    sift(first, count - 1)
    first = first - 1
  end
  local last = count - 1
  while last > 0 do
    a[last], a[0] = a[0], a[last]
    last = last - 1
    sift(0, last)
  end
end

local seed = 1
for i = 0, n - 1 do
  seed = (seed * 75 + 74) % 65537
  a[i] = seed
end
heapSort(n)
local bad, check = 0, 0
for i = 1, n - 1 do
  if a[i - 1] > a[i] then bad = bad + 1 end
  check = (check + a[i] * (i % 7)) % 999983
end
print(bad)
print(check)
