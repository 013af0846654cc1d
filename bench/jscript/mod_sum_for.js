#language JScript
// s = s + i % 7 over 10,000,000 passes of a three-part for loop, both variables untyped.
var s = 0;
for (var i = 1; i <= 10000000; i++) s = s + i % 7;
ShowMessage(s);
