Function F(n)
  Return Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(F(n + 1)))))))))))))))))
End Function
F(0)
