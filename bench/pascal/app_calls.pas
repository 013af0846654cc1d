var
  i, n: Integer;
  x, r: Extended;
  t: string;
begin
  r := 0;
  n := 0;
  for i := 1 to 100000 do
  begin
    x := i * 0.37;
    r := r + kvRoundExtended(x, 2) + kvRoundExtended(Sqrt(i), 3);
    t := IntToStr(i mod 1000) + '.25';
    r := r + kvStrToReal(t, 0) + kvStrToInt(IntToStr(i), 0);
    r := r + Log10(x) + Power(x, 0.5) + Hypot(x, 1) + Max(x, 50) + sqr(x * 0.01);
    n := n + Sign(x - 100);
  end;
  ShowMessage(n);
  ShowMessage(Format('%.2f', [r]));
end.
