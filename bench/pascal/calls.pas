function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

var
  i, r: Integer;
begin
  for i := 1 to 200000 do
    r := Add(i, 2);
  ShowMessage(r);
end.
