var s = 1, i;
function twice(x) { return x * 2; }
for (i = 0; i < 3; i++) s = twice(s);
