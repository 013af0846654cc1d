#language JScript
function square(x) { return x * x; }

var s = 0;
for (var i = 1; i <= 10; i++) s = s + square(i);
ShowMessage("Sum of the squares of 1..10 = " + IntToStr(s));
