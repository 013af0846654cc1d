#language JScript
// Heapsort of 100,000 pseudo-random integers in a global array, by functions of while loops;
// then a count of the pairs out of order and a checksum of the sorted array.
var n = 100000;
var a[100000];

function Sift(first, last) {
  var root = first;
  while (root * 2 + 1 <= last) {
    var child = root * 2 + 1;
    if (child < last)
      if (a[child] < a[child + 1]) child = child + 1;
    if (a[root] < a[child]) {
      var t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    } else
      root = last;
  }
}

function HeapSort(count) {
  var first = (count - 2) div 2;
  while (first >= 0) {
    Sift(first, count - 1);
    first = first - 1;
  }
  var last = count - 1;
  while (last > 0) {
    var t = a[last];
    a[last] = a[0];
    a[0] = t;
    last = last - 1;
    Sift(0, last);
  }
}

var seed = 1;
for (var i = 0; i < n; i++) {
  seed = (seed * 75 + 74) % 65537;
  a[i] = seed;
}
HeapSort(n);
var bad = 0, check = 0;
for (i = 1; i < n; i++) {
  if (a[i - 1] > a[i]) bad++;
  check = (check + a[i] * (i % 7)) % 999983;
}
ShowMessage(bad);
ShowMessage(check);
