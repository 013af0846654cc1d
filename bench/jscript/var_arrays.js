#language JScript
// The primes under 200,000 by trial division against the primes found so far, which are kept
// in a Variant array that is copied into one of twice the size when it is full; then their sum
// read back from the array.
var limit = 200000;
var cap = 16;
var primes = VarArrayCreate([0, cap - 1], 12);
var count = 0;
for (var n = 2; n < limit; n++) {
  var isPrime = true;
  for (var k = 0; k < count; k++) {
    var p = primes[k];
    if (p * p > n) break;
    if (n % p == 0) {
      isPrime = false;
      break;
    }
  }
  if (isPrime) {
    if (count == cap) {
      var bigger = VarArrayCreate([0, 2 * cap - 1], 12);
      for (var j = 0; j < cap; j++) bigger[j] = primes[j];
      primes = bigger;
      cap = 2 * cap;
    }
    primes[count] = n;
    count++;
  }
}
var sum = 0;
for (var m = 0; m < count; m++) sum = sum + primes[m];
ShowMessage(count);
ShowMessage(sum);
