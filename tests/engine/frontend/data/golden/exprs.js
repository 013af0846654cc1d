a = -a * (b + 1) << 2 >> 1 ^ 0x7FFFFFFF;
c = a != b || a >= b && !c
s = "x\"y" + "\n";
b = f(a)[1].g(b, c).h();
o = new TObject;
p = [1, 2..3];
