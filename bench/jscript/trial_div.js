#language JScript
// The primes under 300,000 counted by trial division: each number is divided by 2, 3, 4, ...
// up to its square root.
var limit = 300000;
var count = 0;
for (var n = 2; n < limit; n++) {
  var prime = true;
  for (var d = 2; d * d <= n; d++) {
    if (n % d == 0) {
      prime = false;
      break;
    }
  }
  if (prime) count++;
}
ShowMessage(count);
