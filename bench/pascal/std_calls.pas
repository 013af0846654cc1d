var
  i, n: Integer;
  x: Double;
  s: string;
begin
  x := 0;
  n := 0;
  for i := 1 to 300000 do
  begin
    x := x + Sin(i) + Cos(i) + Sqrt(i) + Exp(-i * 0.00001) + Ln(i) + Abs(-i);
    n := n + Round(Sqrt(i)) + Trunc(Ln(i) * 10);
    s := IntToStr(i);
    n := n + Length(s) + Pos('9', s) + Length(Copy(s, 2, 3));
  end;
  ShowMessage(n);
  ShowMessage(x);
end.
