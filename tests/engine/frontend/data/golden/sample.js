import "unit1.js"
var x = 1, arr[3], s = "a&b";
function f(a, &b) {
  var t = a * 2;
  return t;
}
x = f(1, x) + arr[0];
if (x == 1 || x != 2 && x <= 3) x = 2; else { x = 3 }
while (x > 0) x--;
do x++; while (x < 10);
for (var i = 0; i < 3; i++) { s += "q"; }
switch (x) { case 1: { x = 0; break; } default: continue; }
try { delete o; } except { o = new TObject(1); }
with (o) { Prop = 1; }
x = <bracket "with > inside">;
