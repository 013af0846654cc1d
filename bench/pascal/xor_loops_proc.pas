function Count(n: Integer): Integer;
var
  i, j, c: Integer;
begin
  c := 0;
  for i := 1 to n do
    for j := 0 to 9999 do
      if ((i xor j) and 3) = 0 then c := c + 1;
  Result := c;
end;

begin
  ShowMessage(Count(600));
end.
