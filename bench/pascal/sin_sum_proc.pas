function SinSum(n: Integer): Double;
var
  i: Integer;
  x: Double;
begin
  x := 0;
  for i := 1 to n do
    x := x + Sin(i * 0.001) * 0.5;
  Result := x;
end;

begin
  ShowMessage(SinSum(2000000));
end.
