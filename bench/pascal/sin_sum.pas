var
  i: Integer;
  x: Double;
begin
  x := 0;
  for i := 1 to 2000000 do
    x := x + Sin(i * 0.001) * 0.5;
  ShowMessage(x);
end.
