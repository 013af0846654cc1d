var
  i: Integer;
  s: Double;
begin
  s := 0;
  for i := 1 to 3000000 do
    s := s + i;
  ShowMessage(s);
end.
