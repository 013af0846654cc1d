function Steps(times: Integer): Integer;
var
  k, n, x, s: Integer;
begin
  s := 0;
  for k := 1 to times do
    for n := 1 to 9999 do
    begin
      x := n;
      while x <> 1 do
      begin
        if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1;
        s := s + 1;
      end;
    end;
  Result := s;
end;

begin
  ShowMessage(Steps(5));
end.
