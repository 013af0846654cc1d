// The JScript language checked by itself: each check names what it expects.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    failures = failures + 1;
    ShowMessage("check failed: " + what);
  }
}

function half(x) { return x / 2; }

function fib(n) {
  if (n < 2) return n;
  return fib(n - 1) + fib(n - 2);
}

check(2 + 3 * 4 == 14, "multiplication binds tighter than addition");
check(half(5) == 2.5, "a function without a result type returns any value");
check(fib(15) == 610, "recursion");
check((1 < 2) && !(2 < 1), "comparisons and Boolean operators");

var s = 0;
for (var i = 1; i <= 10; i++) s = s + i;
check(s == 55, "for sums 1..10");
var n = 0;
while (n < 5) n++;
check(n == 5, "while runs until false");
s = 0;
for (i = 1; i <= 10; i++) {
  if (i == 3) continue;
  if (i == 6) break;
  s = s + i;
}
check(s == 12, "continue skips a pass and break ends the loop");

var big = 2147483647;
big = big + 1;
check(big == 2147483648, "variables hold any value: no 32-bit wrap");

var t = "abc" + "def";
check(Length(t) == 6, "Length");
check(Pos("cd", t) == 3, "Pos");

var caught = false;
try { n = StrToInt("no number"); } except { caught = true; }
check(caught, "except takes a run-time error");

if (failures > 0) RaiseException(IntToStr(failures) + " checks failed");
