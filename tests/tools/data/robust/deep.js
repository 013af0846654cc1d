function F(n) { return Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(F(n + 1))))))))))))))))); }
F(0);
