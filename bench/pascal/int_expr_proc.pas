function Mix(n: Integer): Integer;
var
  i, s: Integer;
begin
  s := 0;
  for i := 1 to n do
    s := (s + i * 3 - (i div 2)) mod 1000003;
  Result := s;
end;

begin
  ShowMessage(Mix(5000000));
end.
