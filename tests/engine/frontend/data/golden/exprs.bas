a = -a * (b + 1) \ 2 Mod 3 Xor 0x7F
c = a <> b Or a >= b And Not c
s = "x" & "y" & 1
b = f(a)[1].g(b, c).Next
o = New TObject
p = a In [1, 2..3]
