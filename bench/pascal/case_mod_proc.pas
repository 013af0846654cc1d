function Classify(n: Integer): Integer;
var
  i, a, b, c, d, e: Integer;
begin
  a := 0; b := 0; c := 0; d := 0; e := 0;
  for i := 1 to n do
    case i mod 5 of
      0: a := a + 1;
      1: b := b + 2;
      2: c := c + 3;
      3: d := d + 4;
      4: e := e - 1;
    end;
  Result := a + b + c + d + e;
end;

begin
  ShowMessage(Classify(3000000));
end.
