local limit = 200000
local cap = 16
local primes = {}
local count = 0
for n = 2, limit - 1 do
  local isPrime = true
  for k = 0, count - 1 do
    local p = primes[k]
    if p * p > n then break end
    if n % p == 0 then
      isPrime = false
      break
    end
  end
  if isPrime then
    if count == cap then
      local bigger = {}
      for j = 0, cap - 1 do bigger[j] = primes[j] end
      primes = bigger
      cap = 2 * cap
    end
    primes[count] = n
    count = count + 1
  end
end
local sum = 0
for m = 0, count - 1 do sum = sum + primes[m] end
print(count)
print(sum)
